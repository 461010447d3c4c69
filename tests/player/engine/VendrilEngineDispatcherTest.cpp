/*
 * Checks the parameter tree that the engine's dispatcher presents and the path strings that reach
 * into it. The listing tests build their expected names from the master and loop controllables
 * themselves, so they follow along when a loop gains a parameter. Paths under "editLoop." are a
 * second route to whichever slot the edit index selects, so a value written through a slot path
 * can be read back there. The master gain tests at the end prepare the engine's audio source, play
 * a constant sample and compare output peaks before and after a gain change.
 */
#include "tests/player/engine/EngineFixture.h"

#include "framework/lib/values/DynamicParameterValue.h"

namespace
{
using namespace vendril::test;
using hrbControllableAPI::Parameter;

// Keeps the order of getParameters, which the listing and state tests compare position by
// position.
juce::StringArray namesOf (hrbControllableAPI::Controllable& controllable)
{
    juce::StringArray names;

    for (auto* parameter : controllable.getParameters())
        names.add (parameter->getName());

    return names;
}

using EngineDispatcher = EngineFixture;

TEST_F (EngineDispatcher, ListsOwnMasterPerSlotAndEditLoopPathsInThatOrder)
{
    const auto names = namesOf (engine->getDispatcher());
    const auto master = namesOf (engine->getMasterControllable());
    const auto loop = namesOf (engine->getLoopControllable (0));
    // Two parameters of the dispatcher itself, the master's, each slot's loop parameters plus one
    // "edit" flag, and the loop's once more for the edit loop. The assert stops the test here,
    // because with a wrong total the running index below would report a long row of shifted names.
    ASSERT_EQ (names.size(), 2 + master.size() + VendrilEngine::numLoops * (loop.size() + 1) + loop.size());

    // One running index passes through all the groups, so the order between groups is checked as
    // well as the order inside them. Slot 0 starts at 2 + master.size(), and each slot takes
    // loop.size() + 1 places.
    int at = 0;
    EXPECT_EQ (names[at++], "editLoopIndex");
    EXPECT_EQ (names[at++], "triggerSwitch");

    for (const auto& name : master)
        EXPECT_EQ (names[at++], "master." + name);

    for (int slot = 0; slot < VendrilEngine::numLoops; ++slot)
    {
        const juce::String prefix = "loop" + juce::String (slot) + ".";

        for (const auto& name : loop)
            EXPECT_EQ (names[at++], prefix + name);

        // The flag belongs to the dispatcher and not to the loop, so it is missing from the loop's
        // own names and follows them.
        EXPECT_EQ (names[at++], prefix + "edit");
    }

    for (const auto& name : loop)
        EXPECT_EQ (names[at++], "editLoop." + name);
}

TEST_F (EngineDispatcher, FindsExactPathsOnlyAndAnswersAsTheWalkDoes)
{
    auto& dispatcher = engine->getDispatcher();
    EXPECT_EQ (dispatcher.getParameter ("loop10.gain")->getValue()->getAsDouble(), loopParameter (10, "gain").getValue()->getAsDouble());
    // The name after the slot prefix may contain a dot itself, so a lookup must not split the path
    // at its last dot. 0.25 has an exact binary form, which allows the exact comparison.
    loopParameter (3, "gain.xyMode").getValue()->setFromDouble (0.25);
    EXPECT_EQ (dispatcher.getParameter ("loop3.gain.xyMode")->getValue()->getAsDouble(), 0.25);

    // Each entry is a small step away from a real path: a leading zero, another case, a slot past
    // either end, a missing dot, a stray space, or a prefix with nothing after it.
    const juce::StringArray nearMisses { "loop010.gain", "Loop10.gain", "loop10.Gain", "loop72.gain", "loop-1.gain", "loop10gain",
                                         "loop10.gain ", " loop10.gain", "master.", "master.MasterBpm", "editloop.gain", "editLoop.",
                                         "loop5.Edit", "loop5.edit.", "EditLoopIndex", "" };
    juce::StringArray queries (namesOf (dispatcher));
    queries.addArray (nearMisses);

    for (const auto& name : queries)
    {
        // The plain walk over the list is the reference: the first exact match wins, and a name
        // that is not found leaves nullptr. getParameter has to give the same pointer, not just an
        // equal value.
        Parameter* walked = nullptr;

        for (auto* parameter : dispatcher.getParameters())
            if (parameter->getName() == name)
            {
                walked = parameter;
                break;
            }

        EXPECT_EQ (dispatcher.getParameter (name), walked) << name;
    }

    // The comparison above would also pass if the tree really listed one of these names, so their
    // absence is checked separately.
    for (const auto& name : nearMisses)
        EXPECT_EQ (dispatcher.getParameter (name), nullptr) << name;
}

TEST_F (EngineDispatcher, ResolvesThePathsTheRestOfThePlayerUses)
{
    const juce::StringArray masterNames { "masterBpm", "outputBpm", "triggerPlayMode", "triggerPlayModeAvailable", "renderTrigger", "gainDb", "clipping" };
    const juce::StringArray slotNames { "nextBeginLoop", "nextLoopLength", "gain.xyMode", "balance.xyMode", "filterFrequency.xyMode",
                                        "filterQ.xyMode", "globalReverse", "resamplingRatio.xyMode", "resamplingRatio.fine" };
    const juce::StringArray editNames {
        "fileName", "relativeBpm", "outputBus", "gain", "gain.xyMode", "balance", "balance.xyMode", "reverse", "globalReverse",
        "adjusting", "rendering", "playing", "currentTime", "loopingEnabled", "nextBeginLoop", "nextEndLoop", "nextLoopLength",
        "beginLoopFraction", "endLoopFraction", "loopSnapMode", "loopSnapTimes", "reverse.slices", "reverse.snapTimes", "filterType",
        "filterSlope", "filterFrequency", "filterFrequency.xyMode", "filterGain", "filterQ", "filterQ.xyMode", "envelopeAttack",
        "envelopeRelease", "pitchSemitones", "pitchSemitones.xyMode", "pitchSemitones.fine", "formantFactor", "formantFactor.xyMode",
        "resamplingRatio", "resamplingRatio.xyMode", "resamplingRatio.fine", "resamplingRatio.snapMode", "kelvaneProcMode",
        "timeStretchType", "timeEffectType", "freeMode"
    };

    for (const auto& name : masterNames)
        path ("master." + name);

    // The first, a middle and the last slot stand for all of them: 9 names at 3 slots make 27
    // lookups.
    for (const auto& name : slotNames)
        for (int slot : { 0, 35, 71 })
            path ("loop" + juce::String (slot) + "." + name);

    // The loop is asked first, so a name the loop itself lacks is reported apart from one that
    // only the dispatcher fails to resolve. GoogleTest's macros guard against a dangling else, so
    // the else below belongs to this if.
    for (const auto& name : editNames)
        if (engine->getLoopControllable (0).getParameter (name) != nullptr)
            EXPECT_NE (engine->getDispatcher().getParameter ("editLoop." + name), nullptr) << name;
        else
            ADD_FAILURE() << "the loop has no " << name;

    for (auto* root : { "editLoopIndex", "triggerSwitch", "loop0.edit", "loop71.edit" })
        path (root);
}

TEST_F (EngineDispatcher, EditLoopIndexOffersEverySlot)
{
    auto& index = *engine->getEditLoopIndexParameter();
    // The maximum is inclusive, so 72 slots end at 71. Choice number and slot number are equal,
    // which lets the index be set by value or by choice.
    EXPECT_EQ (index.getMaximum()->getAsInt(), 71);
    ASSERT_EQ (index.getChoices()->size(), VendrilEngine::numLoops);

    for (int slot = 0; slot < VendrilEngine::numLoops; ++slot)
        EXPECT_EQ (index.getChoices()->get (slot)->getAsInt(), slot);
}

TEST_F (EngineDispatcher, EditFlagsFollowTheIndexAndOnlyTrueSelects)
{
    engine->getDispatcher().setEditLoopIndex (5);

    for (int slot = 0; slot < VendrilEngine::numLoops; ++slot)
        EXPECT_EQ (path ("loop" + juce::String (slot) + ".edit").getValue()->getAsBool(), slot == 5) << slot;

    // The two loops get different gains before the switch, so the 0.5 read through "editLoop.gain"
    // can only come from slot 7 and not from slot 5, which was selected until then.
    loopParameter (7, "gain").getValue()->setFromDouble (0.5);
    loopParameter (5, "gain").getValue()->setFromDouble (0.25);
    auto& flag = path ("loop7.edit");
    // Setting the flag is a way to move the edit index: 0 reports success, and the index, the edit
    // loop and the "editLoop." paths all follow.
    EXPECT_EQ (flag.getValue()->setFromBool (true), 0);
    EXPECT_EQ (engine->getDispatcher().getEditLoopIndex(), 7);
    EXPECT_EQ (engine->getEditLoop(), engine->getLoop (7));
    EXPECT_EQ (path ("editLoop.gain").getValue()->getAsDouble(), 0.5);

    // The provider is called directly to see its result for false, which is -1. Clearing a flag
    // would leave no slot selected, so it is refused; slot 7 gives way only when another slot is
    // chosen.
    auto* dynamic = dynamic_cast<hrbControllableLib::DynamicBoolParameterValue*> (flag.getValue());
    ASSERT_NE (dynamic, nullptr);
    EXPECT_EQ (dynamic->getProvider()->setValue (dynamic, false), -1);
    flag.getValue()->setFromBool (false);
    EXPECT_EQ (engine->getDispatcher().getEditLoopIndex(), 7);
    EXPECT_TRUE (flag.getValue()->getAsBool());
}

TEST_F (EngineDispatcher, SetEditLoopIndexNotifiesOnlyAChangeAndKeepsTheChoiceInStep)
{
    NotificationCounter counter (*engine->getEditLoopIndexParameter());
    // The index already stands at 0 in a new engine, so this is no change and must stay silent.
    engine->getDispatcher().setEditLoopIndex (0);
    EXPECT_EQ (counter.count, 0);
    engine->getDispatcher().setEditLoopIndex (9);
    EXPECT_EQ (counter.count, 1);
    EXPECT_EQ (engine->getEditLoopIndexParameter()->getValue()->getAsInt(), 9);
    // The value and the choice index are read separately, since both have to arrive at 9.
    EXPECT_EQ (engine->getEditLoopIndexParameter()->getValue()->getChoiceIndex(), 9);
}

TEST_F (EngineDispatcher, SavesTheSwitchAndTheSavedMasterAndLoopPathsOnly)
{
    const auto state = captureStateAsXml (engine->getDispatcher());
    juce::StringArray saved;

    // The saved names sit two levels down, as the "name" attribute of the "p" elements inside each
    // child of the state.
    for (auto* c : state->getChildIterator())
        for (auto* p : c->getChildWithTagNameIterator ("p"))
            saved.add (p->getStringAttribute ("name"));

    // The expected list follows the dispatcher's order. The edit index, the edit flags and the
    // "editLoop." paths are left out; the last are another view of a slot's parameters and would
    // store them twice.
    juce::StringArray expected { "triggerSwitch" };

    for (auto* parameter : engine->getMasterControllable().getParameters())
        if (! parameter->isExcludedFromState())
            expected.add ("master." + parameter->getName());

    for (int slot = 0; slot < VendrilEngine::numLoops; ++slot)
        for (auto* parameter : engine->getLoopControllable (slot).getParameters())
            if (! parameter->isExcludedFromState())
                expected.add ("loop" + juce::String (slot) + "." + parameter->getName());

    EXPECT_EQ (saved, expected);
    // The expected list asks isExcludedFromState and so would move along with a changed flag.
    // These fixed names pin the choice for a few parameters.
    EXPECT_TRUE (saved.contains ("master.masterBpm"));
    EXPECT_FALSE (saved.contains ("master.triggerPlayMode"));
    // The master volume is saved once, as the linear gain; its decibel view and the clip flag are not.
    EXPECT_TRUE (saved.contains ("master.gain"));
    EXPECT_FALSE (saved.contains ("master.gainDb"));
    EXPECT_FALSE (saved.contains ("master.clipping"));
}

struct MasterGainCase
{
    const char* name;
    double gainDb;
    // Whether the scaled peak passes 1.0, and so whether the clip flag goes on.
    bool clips;
};

// GoogleTest finds this by argument-dependent lookup, so it must stay in the namespace of the
// struct. Without it a failure would print the raw bytes of the case.
void PrintTo (const MasterGainCase& testCase, std::ostream* out) { *out << testCase.name; }

class EngineMasterGain : public EngineFixture, public ::testing::WithParamInterface<MasterGainCase>
{
protected:
    /** Renders that many blocks and gives the peak of channel 0 in the last one. */
    float renderBlocks (int count)
    {
        // Each block goes to the same place in the buffer, so the earlier ones are overwritten and
        // only the last is measured.
        for (int block = 0; block < count; ++block)
            engine->getAudioSource()->getNextAudioBlock ({ &out, 0, blockSize });

        return out.getMagnitude (0, 0, blockSize);
    }

    juce::AudioBuffer<float> out { VendrilEngine::numOutputChannels, blockSize };
};

// A loop playing a constant 0.9 reaches the output below 1.0 at unity master gain (the asserts
// check the fixture); "master.gainDb" scales the whole output, and "master.clipping" goes on, with
// one notification through the path, at the first block that peaks above 1.0.
TEST_P (EngineMasterGain, GainDbScalesTheOutputAndClippingFollowsItsPeak)
{
    const auto& c = GetParam();
    engine->getAudioSource()->prepareToPlay (blockSize, VendrilEngine::engineSampleRate);
    playConstantSample (2, 0.9f);
    // The level at unity gain is measured and not assumed, so the scaled peak can be compared with
    // it whatever the path does to the 0.9.
    const float unity = renderBlocks (4);
    ASSERT_GT (unity, 0.5f);
    ASSERT_LT (unity, 1.0f);

    auto& clipping = path ("master.clipping");
    // Attached before the gain changes, so it catches the moment the flag goes on.
    NotificationCounter counter (clipping);
    EXPECT_FALSE (clipping.getValue()->getAsBool());

    path ("master.gainDb").getValue()->setFromDouble (c.gainDb);
    // The usual amplitude formula: 6 dB gives about 1.995, -6 dB about 0.501 and 0 dB exactly 1.
    // The linear "master.gain" must show the same factor, as both parameters describe one gain.
    const double factor = std::pow (10.0, c.gainDb / 20.0);
    EXPECT_NEAR (path ("master.gain").getValue()->getAsDouble(), factor, 1e-6);
    EXPECT_NEAR (renderBlocks (2), unity * factor, 1e-4);

    EXPECT_EQ (clipping.getValue()->getAsBool(), c.clips);
    EXPECT_EQ (engine->getMasterChain().getGainSource().getParameter ("clipping")->getValue()->getAsBool(), c.clips);
    // Two blocks were rendered at the new gain, yet a clipping case expects one notification: the
    // flag notifies when it changes, not for each loud block.
    EXPECT_EQ (counter.count, c.clips ? 1 : 0);
    engine->getAudioSource()->releaseResources();
}

// The names become part of the test names, where GoogleTest allows no minus sign, hence the
// spelled-out levels.
INSTANTIATE_TEST_SUITE_P (Levels, EngineMasterGain,
                          ::testing::Values (MasterGainCase { "Unity", 0.0, false }, MasterGainCase { "MinusSix", -6.0, false },
                                             MasterGainCase { "PlusSix", 6.0, true }),
                          [] (const auto& testCase) { return std::string (testCase.param.name); });
} // namespace
