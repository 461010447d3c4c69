#include <gtest/gtest.h>
#include <juce_gui_basics/juce_gui_basics.h>

namespace vendril::test
{
namespace
{
// Every case of a screens' suite ends by giving back the process-wide look it found: JUCE's own
// default look-and-feel and an empty typeface cache. The product's GUI holder makes its shared
// look JUCE's default for the rest of the process, and JUCE keeps, for every font name, the
// typeface it first resolved through whatever look was the default then. Left behind, either
// would make a case's colours and text depend on the cases that ran before it in the process.
class DefaultLookReset final : public ::testing::EmptyTestEventListener
{
public:
    // After the fixture is gone, so that nothing of the case still uses the look.
    void OnTestEnd (const ::testing::TestInfo&) override
    {
        juce::LookAndFeel::setDefaultLookAndFeel (nullptr);
        juce::Typeface::clearTypefaceCache();
    }
};

[[maybe_unused]] const bool registered = [] {
    ::testing::UnitTest::GetInstance()->listeners().Append (new DefaultLookReset());
    return true;
}();
} // namespace
} // namespace vendril::test
