/*
 * Checks that a write through SelectionWriter reaches loops 2, 5 and 7 and leaves loop 9 as it
 * was. The fixture first makes loop 5 the edit loop, so a path starting with "editLoop." leads to
 * that loop's parameter. Each WriteCase then supplies the parameter, the write and the text
 * expected afterwards. The one test body reads the texts before the write, performs it and
 * compares slot by slot.
 */
#include "gui/keys/SelectionWriter.h"

#include "tests/player/engine/EngineFixture.h"

#include <functional>

namespace
{
using namespace vendril::test;

constexpr int editLoop = 5;
const juce::Array<int> selected { 2, editLoop, 7 };
constexpr int unselected = 9;

struct WriteCase
{
    // Becomes the last part of the test's name, so it must be unique in the table and hold only
    // letters, digits and underscores.
    const char* name;
    /** The loop parameter, reached as "editLoop." + parameter. */
    const char* parameter;
    std::function<void (const SelectionWriter&, hrbControllableAPI::Parameter&)> write;
    /** What every other selected key then reads, and whether the edit loop reads it too. */
    std::function<juce::String (hrbControllableAPI::Parameter& otherKeysParameter)> expected;
    bool editLoopWritten;
};

std::ostream& operator<< (std::ostream& out, const WriteCase& c)
{
    return out << c.name;
}

// Joins the value and its list into one text, so that a single comparison covers both. A parameter
// without a list ends in " []".
juce::String listText (const hrbControllableAPI::Parameter& parameter)
{
    juce::StringArray entries;
    if (const auto* list = parameter.getValueList())
        for (int i = 0; i < list->size(); ++i)
            entries.add (list->get (i)->getAsString());
    return parameter.getValue()->getAsString() + " [" + entries.joinIntoString (", ") + "]";
}

// Takes the case through WithParamInterface because EngineFixture already brings the
// ::testing::Test base, which TestWithParam would add a second time.
class WriteOnSelection : public EngineFixture, public ::testing::WithParamInterface<WriteCase>
{
protected:
    WriteOnSelection() { path ("editLoopIndex").getValue()->setFromInt (editLoop); }

    hrbControllableAPI::Parameter& keyParameter (int slot) const
    {
        return path ("loop" + juce::String (slot) + "." + GetParam().parameter);
    }

    SelectionWriter writer { *engine, [] { return selected; } };
};

TEST_P (WriteOnSelection, ReachesEverySelectedKeyAndNoOther)
{
    const auto& c = GetParam();
    // Kept as text from before the write: the parameter itself is live and would show the new
    // value afterwards.
    const auto untouched = listText (keyParameter (unselected));
    const auto editLoopBefore = listText (keyParameter (editLoop));

    c.write (writer, path (juce::String ("editLoop.") + c.parameter));

    for (const int slot : selected)
    {
        auto& parameter = keyParameter (slot);
        // For "Choice" slot 5 must still read its old text while 2 and 7 read the new choice; in
        // the other cases all three read the new value.
        const auto expected = slot == editLoop && ! c.editLoopWritten ? editLoopBefore : c.expected (parameter);
        EXPECT_EQ (listText (parameter), expected) << "slot " << slot;
    }
    EXPECT_EQ (listText (keyParameter (unselected)), untouched);
}

/** Gives the edit loop's parameter a value of its own first, then copies it. */
void applyAfter (const SelectionWriter& writer, hrbControllableAPI::Parameter& parameter, const std::function<void()>& change)
{
    // The change has to come first, as the writer passes on what the parameter holds at the time
    // of the call.
    change();
    writer.applyToSelectedKeys (parameter);
}

const WriteCase writeCases[] = {
    { "ApplyValue", "gain.xyMode",
      [] (const SelectionWriter& w, hrbControllableAPI::Parameter& p) { applyAfter (w, p, [&] { p.getValue()->setFromDouble (0.3); }); },
      [] (hrbControllableAPI::Parameter& p) {
          // The expected text comes from a copy of the same parameter, so 0.3 is turned into text
          // just as the real one turns it.
          auto copy = p.createCopy ("expected");
          copy->getValue()->setFromDouble (0.3);
          return listText (*copy);
      },
      true },
    { "ApplyList", "loopSnapTimes",
      [] (const SelectionWriter& w, hrbControllableAPI::Parameter& p) {
          applyAfter (w, p, [&] {
              p.getValueList()->clear();
              for (const double v : { 0.0, 0.5, 0.625, 1.0 })
                  p.getValueList()->addDouble (v);
          });
      },
      [] (hrbControllableAPI::Parameter& p) { return p.getValue()->getAsString() + " [0, 0.5, 0.625, 1]"; }, true },
    { "Double", "envelopeRelease", [] (const SelectionWriter& w, hrbControllableAPI::Parameter& p) { w.setDoubleOnSelection (p, 0.75); },
      [] (hrbControllableAPI::Parameter& p) {
          auto copy = p.createCopy ("expected");
          copy->getValue()->setFromDouble (0.75);
          return listText (*copy);
      },
      true },
    { "Bool", "loopingEnabled", [] (const SelectionWriter& w, hrbControllableAPI::Parameter& p) { w.setBoolOnSelection (p, false); },
      [] (hrbControllableAPI::Parameter& p) {
          auto copy = p.createCopy ("expected");
          copy->getValue()->setFromBool (false);
          return listText (*copy);
      },
      true },
    { "Choice", "outputBus", [] (const SelectionWriter& w, hrbControllableAPI::Parameter& p) { w.setChoiceOnSelection (p, 3); },
      [] (hrbControllableAPI::Parameter& p) { return p.getChoices()->get (3)->getAsString() + " []"; }, false },
    { "MarkAdjusting", "adjusting", [] (const SelectionWriter& w, hrbControllableAPI::Parameter&) { w.markAdjusting(); },
      [] (hrbControllableAPI::Parameter& p) {
          auto copy = p.createCopy ("expected");
          copy->getValue()->setFromBool (true);
          return listText (*copy);
      },
      true },
};

INSTANTIATE_TEST_SUITE_P (SelectionWriter, WriteOnSelection, ::testing::ValuesIn (writeCases),
                          [] (const ::testing::TestParamInfo<WriteCase>& tested) { return std::string (tested.param.name); });
} // namespace
