/*
 * Checks how controllables that expose other controllables' parameters build their lists. The
 * fixture puts two targets that share the name "gain" into a provider, and each dispatching chain
 * gets its targets from a provider and its choice of target from a strategy. The first call of
 * getParameters triggers the build, so whatever a test adds to the chain or captures from the log
 * has to be in place before it. The last test covers the two simpler kinds, which list the very
 * parameter objects they are given instead of wrapping them.
 */
#include "framework/lib/forwarding/DispatchingControllable.h"
#include "framework/lib/forwarding/DelegatingParameter.h"
#include "framework/lib/forwarding/ForwardToFirstStrategy.h"
#include "framework/lib/forwarding/ForwardingControllable.h"
#include "framework/lib/parameters/BasicControllable.h"
#include "framework/lib/parameters/ParameterTypes.h"
#include "framework/lib/parameters/ReferencingControllable.h"
#include "tests/support/LogCapture.h"

#include <gtest/gtest.h>

namespace
{
using namespace hrbControllableAPI;
using hrbControllableLib::BasicControllable;
using hrbControllableLib::ParameterTypes;

// Hands out a reference to its own array, so a target added later is seen by whoever asks next,
// without a new provider.
struct FixedTargets final : public hrbControllableLib::TargetProvider
{
    const juce::ReferenceCountedArray<Controllable>& getTargets() override { return targets; }
    juce::ReferenceCountedArray<Controllable> targets;
};

// Parameters are added in the order of the names, which the list checks below rely on. The pointer
// made by createParameter ends with its statement, so the controllable's own reference keeps the
// parameter alive.
juce::ReferenceCountedObjectPtr<BasicControllable> controllableWith (std::initializer_list<const char*> names)
{
    juce::ReferenceCountedObjectPtr<BasicControllable> controllable (new BasicControllable());

    for (const char* name : names)
        controllable->addParameter (ParameterTypes::floatType().createParameter (name).get());

    return controllable;
}

juce::StringArray namesOf (Controllable& controllable)
{
    juce::StringArray names;

    for (auto* parameter : controllable.getParameters())
        names.add (parameter->getName());

    return names;
}

class Dispatching : public ::testing::Test
{
protected:
    Dispatching()
    {
        // The order matters: a comes before b, so a is the first target for "gain", which both of
        // them have.
        provider->targets.add (a.get());
        provider->targets.add (b.get());
    }

    juce::ReferenceCountedObjectPtr<BasicControllable> a = controllableWith ({ "gain", "pan" });
    juce::ReferenceCountedObjectPtr<BasicControllable> b = controllableWith ({ "gain", "cutoff" });
    juce::ReferenceCountedObjectPtr<FixedTargets> provider { new FixedTargets() };
    juce::ReferenceCountedObjectPtr<hrbControllableLib::ForwardToFirstStrategy> strategy { new hrbControllableLib::ForwardToFirstStrategy() };
};

TEST_F (Dispatching, OwnParametersComeFirstThenEachNameBoundToItsFirstTarget)
{
    juce::ReferenceCountedObjectPtr<hrbControllableLib::DispatchingControllable> chain (
        new hrbControllableLib::DispatchingControllable (*strategy, provider.get()));
    chain->addParameter (ParameterTypes::floatType().createParameter ("x").get(), true);
    chain->addParameter (ParameterTypes::floatType().createParameter ("y").get());

    // The chain's own x and y lead, then a gives gain and pan, and b adds only cutoff because gain
    // is already bound.
    EXPECT_EQ (namesOf (*chain), juce::StringArray ({ "x", "y", "gain", "pan", "cutoff" }));
    EXPECT_TRUE (chain->getParameters()[0]->isExcludedFromState());

    // The cast result is used unchecked, so ask only for names that the chain forwards, not for x
    // or y.
    auto targetOf = [&] (const char* name) {
        return dynamic_cast<hrbControllableLib::DelegatingParameter*> (chain->getParameter (name))->getTarget();
    };
    EXPECT_EQ (targetOf ("gain"), a->getParameter ("gain"));
    EXPECT_EQ (targetOf ("pan"), a->getParameter ("pan"));
    EXPECT_EQ (targetOf ("cutoff"), b->getParameter ("cutoff"));

    // The list was built by the calls above and stays at 2 own plus 3 forwarded parameters,
    // although b now has a third one.
    b->addParameter (ParameterTypes::floatType().createParameter ("late").get());
    EXPECT_EQ (chain->getParameters().size(), 5) << "built once";
}

TEST_F (Dispatching, ABuildThatFoundNothingIsTriedAgain)
{
    juce::ReferenceCountedObjectPtr<FixedTargets> empty (new FixedTargets());
    juce::ReferenceCountedObjectPtr<hrbControllableLib::DispatchingControllable> chain (
        new hrbControllableLib::DispatchingControllable (*strategy, empty.get()));

    EXPECT_EQ (chain->getParameters().size(), 0);
    // The empty result above was not kept as final, so the next call asks the provider again and
    // finds both parameters of b.
    empty->targets.add (b.get());
    EXPECT_EQ (namesOf (*chain), juce::StringArray ({ "gain", "cutoff" }));
}

/** Answers a fixed mode for every name. */
struct FixedMode final : public hrbControllableLib::AbstractForwardingStrategy
{
    explicit FixedMode (int answer) : mode (answer) {}
    int modeFor (const juce::String&, const ControllableArray&) override { return mode; }
    int mode;
};

TEST_F (Dispatching, SelectionModesPickFirstLastOrNone)
{
    // As the checks below show, answer 3 selects the last target and answer 7 selects none.
    juce::ReferenceCountedObjectPtr<FixedMode> last (new FixedMode (3)), none (new FixedMode (7));
    const juce::ReferenceCountedArray<Controllable> empty;

    EXPECT_EQ (last->selectTarget (provider->targets, "gain", "gain"), b.get());
    // Picking the last of an empty list yields null instead of an index below zero.
    EXPECT_EQ (last->selectTarget (empty, "gain", "gain"), nullptr);
    EXPECT_EQ (none->selectTarget (provider->targets, "gain", "gain"), nullptr);

    juce::ReferenceCountedObjectPtr<hrbControllableLib::DispatchingControllable> chain (
        new hrbControllableLib::DispatchingControllable (*none, provider.get()));
    // The capture has to exist before getParameters, since the errors are logged during the build.
    const vendril::test::LogCapture log;
    EXPECT_EQ (chain->getParameters().size(), 0);
    // One line per distinct name in order of first appearance: gain is in both targets but is
    // reported once.
    EXPECT_EQ (log.linesOf ("ForwardingStrategy", "ERROR"),
               juce::StringArray ({ "no target selected for \"gain\"; the name is left out",
                                    "no target selected for \"pan\"; the name is left out",
                                    "no target selected for \"cutoff\"; the name is left out" }));

    // Both targets have a gain, yet getTarget reports the one of a, the first in the list.
    auto multi = strategy->createMultiTargetParameter (*a->getParameter ("gain"), provider->targets);
    ASSERT_NE (multi, nullptr);
    EXPECT_EQ (multi->getTarget(), a->getParameter ("gain"));
}

TEST (ReferencingAndForwardingControllables, ShareOtherParametersAsTheyAre)
{
    auto shared = ParameterTypes::floatType().createParameter ("shared");
    shared->setExcludedFromState (true);

    juce::ReferenceCountedObjectPtr<hrbControllableLib::ReferencingControllable> referencing (new hrbControllableLib::ReferencingControllable());
    auto saved = ParameterTypes::floatType().createParameter ("saved");
    // The flag passed here leaves the parameter's own state setting alone: shared stays excluded
    // despite false, and saved stays included despite true. The dispatching chain differs, as its
    // addParameter with true did mark x as excluded.
    referencing->addParameter (shared.get(), false);
    referencing->addParameter (saved.get(), true);
    EXPECT_TRUE (shared->isExcludedFromState());
    EXPECT_FALSE (saved->isExcludedFromState());
    EXPECT_EQ (referencing->getParameter ("shared"), shared.get());
    EXPECT_EQ (referencing->getParameter ("saved"), saved.get());

    juce::ReferenceCountedObjectPtr<hrbControllableLib::ForwardingControllable> forwarding (new hrbControllableLib::ForwardingControllable());
    // Without a target the list is empty; that result does not stick, and the target's names
    // appear once it is set.
    EXPECT_EQ (forwarding->getParameters().size(), 0);
    forwarding->setForwardTarget (referencing.get());
    EXPECT_EQ (namesOf (*forwarding), juce::StringArray ({ "shared", "saved" }));
}
} // namespace
