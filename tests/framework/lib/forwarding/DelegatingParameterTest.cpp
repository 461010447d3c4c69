/*
 * Checks parameters that stand in for others: fixed views of a target, views that look their
 * target up through a provider, forwarding copies with their own modifier, and one parameter that
 * drives several. Writes through them arrive at the target at once, while a change made on a
 * worker thread is usually announced later on the message thread. The tests therefore check the
 * stored value first and pump messages before they count notifications. Views listen to a target
 * just while someone listens to them, so tests also watch the target's own listener lists.
 */
#include "framework/lib/forwarding/DelegatingParameter.h"
#include "framework/lib/forwarding/DynamicDelegatingParameter.h"
#include "framework/lib/forwarding/ForwardingValueList.h"
#include "framework/lib/forwarding/MultiTargetDelegatingParameter.h"
#include "framework/lib/parameters/BasicControllable.h"
#include "framework/lib/values/DynamicParameterValue.h"
#include "tests/framework/support/AsyncUpdatesFixture.h"
#include "tests/framework/support/RecordingListener.h"
#include "tests/framework/support/TestAutomatedProcessor.h"
#include "tests/framework/support/TestModifiers.h"

#include <cmath>
#include <limits>

namespace
{
using namespace hrbControllableAPI;
using hrbControllableLib::BasicControllable;
using hrbControllableLib::ParameterTypes;
using vendril::test::pumpMessagesUntil;
using vendril::test::pumpPendingMessages;
using vendril::test::RecordingListener;
using vendril::test::runOnWorker;

class Delegation : public vendril::test::AsyncUpdatesFixture
{
protected:
    ParameterDefPtr gain = ParameterTypes::floatType().createParameter ("gain");
};

// The worker's write is visible in gain as soon as the worker is done, but the listener still has
// a count of 0 then. Its call has to wait until this thread pumps messages, although it was
// registered as synchronous.
TEST_F (Delegation, WritesReachTheTargetAtOnceAndListenersHearOnTheMessageThread)
{
    juce::ReferenceCountedObjectPtr<hrbControllableLib::DelegatingParameter> view (new hrbControllableLib::DelegatingParameter ("loop0.gain", *gain));
    RecordingListener listener;
    view->addListener (&listener, true);

    runOnWorker ([&] { view->getValue()->setFromDouble (0.5); });

    EXPECT_EQ (gain->getValue()->getAsDouble(), 0.5);
    EXPECT_EQ (view->getType(), gain->getType());
    EXPECT_EQ (listener.count(), 0) << "a synchronous listener of a delegating parameter is not called on the writer";
    ASSERT_TRUE (pumpMessagesUntil ([&] { return listener.count() == 1; }));
    // This thread pumps the messages, so it counts as the message thread.
    EXPECT_EQ (listener.recorded()[0].thread, std::this_thread::get_id());

    // The flag lives in the target: clearing it through the view has no effect, and the view goes
    // on reporting what gain says.
    gain->setExcludedFromState (true);
    view->setExcludedFromState (false);
    EXPECT_TRUE (view->isExcludedFromState()) << "answered by the target";
    EXPECT_EQ (view->replaceValueObject (gain->getValue(), gain->getValue()), 1);

    // The listener was declared after the view and is destroyed before it, so it must be off the
    // view's list by then.
    view->removeListener (&listener, true);
}

// A view registers with its target when it gets its first listener and leaves with its last one,
// so unused views cost the target nothing. Reading does not depend on this, as it goes to the
// target directly.
TEST_F (Delegation, ListensToItsTargetOnlyWhileItHasListenersAndReadsItEitherWay)
{
    juce::ReferenceCountedObjectPtr<hrbControllableLib::DelegatingParameter> view (new hrbControllableLib::DelegatingParameter ("loop0.gain", *gain));
    EXPECT_FALSE (gain->hasListeners()) << "a view nobody listens to leaves its target's lists empty";

    gain->getValue()->setFromDouble (0.25);
    EXPECT_EQ (view->getValue()->getAsDouble(), 0.25) << "read through while not listening";

    RecordingListener synchronous, asynchronous;
    view->addListener (&synchronous, true);
    EXPECT_TRUE (gain->hasListeners());
    view->addListener (&asynchronous, false);

    // Written on the message thread, so both kinds of listener have been called when the write
    // returns.
    gain->getValue()->setFromDouble (0.5);
    EXPECT_EQ (synchronous.count(), 1);
    EXPECT_EQ (asynchronous.count(), 1);
    EXPECT_EQ (view->getValue()->getAsDouble(), 0.5);

    view->removeListener (&synchronous, true);
    gain->getValue()->setFromDouble (0.75);
    EXPECT_EQ (asynchronous.count(), 2) << "the remaining listener keeps the view listening";

    view->removeListener (&asynchronous, false);
    EXPECT_FALSE (gain->hasListeners()) << "the last removal takes the view off its target";
    gain->getValue()->setFromDouble (1.0);
    EXPECT_EQ (view->getValue()->getAsDouble(), 1.0);
    // One call for the synchronous and two for the asynchronous listener. The last write came
    // after both had been removed and adds nothing.
    EXPECT_EQ (synchronous.count() + asynchronous.count(), 3);

    view->addListener (&synchronous, true);
    gain->getValue()->setFromDouble (0.125);
    EXPECT_EQ (synchronous.count(), 2) << "a listener added again hears the next change";
    view->removeListener (&synchronous, true);
}

TEST_F (Delegation, AutomationHandlesBelongToTheTarget)
{
    gain->getMinimum()->setFromDouble (0.0);
    gain->getMaximum()->setFromDouble (1.0);
    juce::ReferenceCountedObjectPtr<hrbControllableLib::DelegatingParameter> view (new hrbControllableLib::DelegatingParameter ("loop0.gain", *gain));
    vendril::test::TestAutomatedProcessor processor;

    // Called on the view, but the handle is made for gain and kept there; the view just passes on
    // the question for it.
    auto* handle = view->createAutomationHandle (processor, 0, {}, nullptr);
    ASSERT_NE (handle, nullptr);
    EXPECT_EQ (gain->getAutomationHandle(), handle);
    EXPECT_EQ (view->getAutomationHandle(), handle);
    EXPECT_EQ (handle->getParameter(), gain.get());

    // Dropping through the view clears the handle of gain. It also happens before the local
    // processor goes, which gain outlives.
    view->dropAutomationHandle();
    EXPECT_EQ (gain->getAutomationHandle(), nullptr);
}

// The copy holds no numbers of its own: it reads the source's value and limits and runs them
// through its own modifier, so the source keeps its plain numbers.
TEST_F (Delegation, AForwardingCopyFollowsTheSourcesObjectsAndModifier)
{
    gain->getMinimum()->setFromDouble (0.0);
    gain->getMaximum()->setFromDouble (10.0);
    gain->getValue()->setFromDouble (2.0);
    auto copy = gain->createForwardingCopy ("gainDb", nullptr);
    // Presents ten times the source's numbers: the maximum 10 reads as 100, and the value 2 as 20.
    copy->setValueModifier (new vendril::test::ScalingModifier (10.0));

    EXPECT_DOUBLE_EQ (copy->getMaximum()->getAsDouble(), 100.0);
    gain->getMaximum()->setFromDouble (20.0);
    EXPECT_DOUBLE_EQ (copy->getMaximum()->getAsDouble(), 200.0) << "read again on the next read";

    EXPECT_DOUBLE_EQ (copy->getValue()->getAsDouble(), 20.0);
    // Backwards through the modifier, 50 / 10 stores 5 in gain.
    EXPECT_EQ (copy->getValue()->setFromDouble (50.0), 0);
    EXPECT_DOUBLE_EQ (gain->getValue()->getAsDouble(), 5.0);
    // The forwarding objects report the role they fill in the copy, which is what code that tells
    // limits from values goes by.
    EXPECT_EQ (copy->getValue()->getRole(), currentValueRole);
    EXPECT_EQ (copy->getMaximum()->getRole(), maximumRole);

    // Undefined has to pass through as such, not as a scaled number.
    gain->getValue()->setUndefined();
    EXPECT_TRUE (copy->getValue()->isUndefined());
}

TEST_F (Delegation, AForwardingWriteReportsTheStatusOfTheStore)
{
    auto steps = ParameterTypes::intType().createParameter ("steps");
    auto copy = steps->createForwardingCopy ("copy", nullptr);

    EXPECT_EQ (copy->getValue()->setFromInt (7), 0);
    EXPECT_EQ (steps->getValue()->getAsInt(), 7);

    // The status the modifier refuses with must come back to the caller of the setter, and the 7
    // stored before must survive.
    copy->setValueModifier (new vendril::test::RefusingModifier (4));
    EXPECT_EQ (copy->getValue()->setFromInt (9), 4);
    EXPECT_EQ (steps->getValue()->getAsInt(), 7);
}

TEST_F (Delegation, ForwardedChangesNotifyTwiceWhenTheHandlerSeesThemFirstAndOnceAfterARead)
{
    auto copy = gain->createForwardingCopy ("copy", nullptr);
    // Lets the copy see the initial value first, so that the counts below come from the later
    // changes alone.
    copy->getValue()->getAsDouble();
    RecordingListener listener;
    copy->addListener (&listener, true);

    gain->getValue()->setFromDouble (0.3);
    // Nothing read the copy in between, so the change handler is the first to see the new value,
    // and this one change is reported twice.
    EXPECT_EQ (listener.count(), 2);

    runOnWorker ([&] {
        gain->getValue()->setFromDouble (0.4);
        // Reading right after the write makes the copy notice the change here on the worker, which
        // accounts for one call. The later delivery then finds nothing new.
        copy->getValue()->getAsDouble();
    });
    EXPECT_EQ (listener.count(), 3) << "the read on the worker saw the change first";
    // Waits for the queue to empty and then pumps once more, so that a late extra notification
    // would have arrived before the last count.
    ASSERT_TRUE (pumpMessagesUntil ([&] { return ParameterTypes::floatType().getNumQueued() == 0; }));
    pumpPendingMessages();
    EXPECT_EQ (listener.count(), 3);

    copy->removeListener (&listener, true);
}

// A NaN in the forwarded value is one value, not a change on every read: a copy with choices
// looks its choice index up on each change, and that lookup reads the value again.
TEST_F (Delegation, AForwardedNaNIsReadAsOneValueAndNotifiesOnce)
{
    // NaN is not equal to itself, so a plain comparison of the old and new value would report a
    // change on each read. With the choice lookup reading again on a change, that would not come
    // to an end.
    auto copy = gain->createForwardingCopy ("copy", nullptr);
    for (const double choice : { 0.0, 1.0, 2.0 })
        copy->getChoices()->addDouble (choice);
    copy->getValue()->getAsDouble();
    RecordingListener listener;
    copy->addListener (&listener, true);

    gain->getValue()->setFromDouble (std::numeric_limits<double>::quiet_NaN());
    // The exact number is left open, as one change may be reported more than once. What matters is
    // that the reads below add none.
    const auto afterTheChange = listener.count();

    EXPECT_TRUE (std::isnan (copy->getValue()->getAsDouble()));
    EXPECT_TRUE (std::isnan (copy->getValue()->getAsDouble()));
    EXPECT_EQ (listener.count(), afterTheChange) << "reads of the same NaN are no changes";
    EXPECT_GE (afterTheChange, 1);

    // Leaving NaN for a normal number must still be noticed.
    gain->getValue()->setFromDouble (1.0);
    EXPECT_EQ (copy->getValue()->getAsDouble(), 1.0);
    copy->removeListener (&listener, true);
}

TEST_F (Delegation, AForwardingListIsAReadOnlyViewThatRefreshesChoices)
{
    auto source = ParameterTypes::floatType().createParameter ("ratio");
    source->getChoices()->addDouble (0.5);
    source->getChoices()->addDouble (2.0);
    auto owner = ParameterTypes::floatType().createParameter ("view");
    owner->getValue()->setFromDouble (2.0);

    // Shows the source's choices in the role of the owner's, but takes effect just after it
    // replaces the owner's own list in the next step.
    hrbControllableAPI::ParameterValueListPtr view (new hrbControllableLib::ForwardingValueList (*owner, choiceRole, *source->getChoices()));
    EXPECT_EQ (owner->getChoices()->replaceInParameter (view.get()), 0);

    EXPECT_EQ (owner->getChoices()->size(), 2);
    // The owner's value 2.0 matches the second of the source's choices, 0.5 and 2.0.
    EXPECT_EQ (owner->getValue()->getChoiceIndex(), 1);
    // Attempts to change the list are refused with -1 or a null pointer, and the size stays 2.
    EXPECT_EQ (view->addDouble (3.0), -1);
    EXPECT_EQ (view->setAt (0, *owner->getValue()), -1);
    EXPECT_EQ (view->addNew(), nullptr);
    EXPECT_EQ (view->size(), 2);

    // The choices are now 0.5 and 4.0, so the owner's 2.0 matches neither and its index becomes
    // -1.
    source->getChoices()->get (1)->setFromDouble (4.0);
    EXPECT_EQ (owner->getValue()->getChoiceIndex(), -1) << "refreshed when the source's change was delivered";
}

/** Yields whichever controllable it is pointed at. */
struct SwitchableProvider final : public hrbControllableLib::DynamicValueProvider<Controllable*>
{
    // Reports success with status 0 even when the pointer is null, so users have to check the
    // pointer too.
    int getValue (ParameterValue*, Controllable*& value) override
    {
        value = current;
        return 0;
    }

    // Does not own the controllable; the tests keep it alive through the fixture.
    Controllable* current = nullptr;
};

// Two controllables each hold a parameter named gain, so the same lookup works on both, and the
// values 0.1 and 0.2 tell which one answered.
class DynamicDelegation : public Delegation
{
protected:
    DynamicDelegation()
    {
        a->addParameter (gainA.get());
        b->addParameter (gainB.get());
        gainA->getValue()->setFromDouble (0.1);
        gainB->getValue()->setFromDouble (0.2);
    }

    juce::ReferenceCountedObjectPtr<BasicControllable> a { new BasicControllable() }, b { new BasicControllable() };
    ParameterDefPtr gainA = ParameterTypes::floatType().createParameter ("gain");
    ParameterDefPtr gainB = ParameterTypes::floatType().createParameter ("gain");
    // The delegating parameters refer to this object. They are locals of the tests and so are gone
    // before it is destroyed.
    SwitchableProvider provider;
};

TEST_F (DynamicDelegation, FollowsTheProviderAndHearsOnlyItsCurrentTarget)
{
    provider.current = a.get();
    juce::ReferenceCountedObjectPtr<hrbControllableLib::DynamicDelegatingParameter> edit (
        new hrbControllableLib::DynamicDelegatingParameter ("editLoop.gain", "gain", provider));
    RecordingListener listener;
    edit->addListener (&listener, false);

    EXPECT_EQ (edit->getValue()->getAsDouble(), 0.1);
    EXPECT_TRUE (edit->isExcludedFromState());

    vendril::test::TestAutomatedProcessor processor;
    EXPECT_EQ (edit->createAutomationHandle (processor, 0, {}, nullptr), nullptr) << "a moving target is not automated";
    // The refusal must not leave a handle behind on the target of the moment.
    EXPECT_EQ (gainA->getAutomationHandle(), nullptr);

    provider.current = b.get();
    // Besides checking the value, this read makes the view ask the provider again, so it has moved
    // over to gainB before the two writes below.
    EXPECT_EQ (edit->getValue()->getAsDouble(), 0.2);

    gainA->getValue()->setFromDouble (0.7);
    EXPECT_EQ (listener.count(), 0);
    gainB->getValue()->setFromDouble (0.8);
    EXPECT_EQ (listener.count(), 1);

    edit->removeListener (&listener, false);
}

TEST_F (DynamicDelegation, ListensToItsCurrentTargetOnlyWhileItHasListeners)
{
    provider.current = a.get();
    juce::ReferenceCountedObjectPtr<hrbControllableLib::DynamicDelegatingParameter> edit (
        new hrbControllableLib::DynamicDelegatingParameter ("editLoop.gain", "gain", provider));
    EXPECT_FALSE (gainA->hasListeners());

    // Switched while nobody listens: the read still finds the new target, but neither parameter
    // gets a listener from it.
    provider.current = b.get();
    gainB->getValue()->setFromDouble (0.6);
    EXPECT_EQ (edit->getValue()->getAsDouble(), 0.6) << "follows the provider while not listening";
    EXPECT_FALSE (gainB->hasListeners());

    RecordingListener listener;
    edit->addListener (&listener, false);
    // The first listener is attached to the target that is current now, not to the one from the
    // time of construction.
    EXPECT_FALSE (gainA->hasListeners());
    EXPECT_TRUE (gainB->hasListeners());
    gainB->getValue()->setFromDouble (0.7);
    EXPECT_EQ (listener.count(), 1);

    edit->removeListener (&listener, false);
    EXPECT_FALSE (gainB->hasListeners());
    gainB->getValue()->setFromDouble (0.8);
    // The last write finds no listener, while the read after it still gets the new value.
    EXPECT_EQ (listener.count(), 1);
    EXPECT_EQ (edit->getValue()->getAsDouble(), 0.8);
}

TEST_F (DynamicDelegation, AKeyChangeReResolvesTheTargetAndNotifies)
{
    auto key = ParameterTypes::intType().createParameter ("editLoopIndex");
    provider.current = a.get();
    // The last argument is the key, a parameter whose changes tell the view to look its target up
    // again.
    juce::ReferenceCountedObjectPtr<hrbControllableLib::DynamicDelegatingParameter> edit (
        new hrbControllableLib::DynamicDelegatingParameter ("editLoop.gain", "gain", provider, key.get()));
    RecordingListener listener;
    edit->addListener (&listener, true);

    // Changing the provider alone announces nothing. The key change that follows makes the view
    // switch and notify its listener once, with no read needed.
    provider.current = b.get();
    key->getValue()->setFromInt (1);

    EXPECT_EQ (listener.count(), 1);
    gainA->getValue()->setFromDouble (0.9);
    EXPECT_EQ (listener.count(), 1) << "the old target is no longer heard";

    edit->removeListener (&listener, true);
}

TEST_F (DynamicDelegation, WithoutATargetEveryOperationAnswersSafely)
{
    juce::ReferenceCountedObjectPtr<hrbControllableLib::DynamicDelegatingParameter> missing (
        new hrbControllableLib::DynamicDelegatingParameter ("editLoop.cutoff", "cutoff", provider));

    // Two ways of having no target: the provider yields no controllable at all, or yields one that
    // has no parameter named cutoff.
    for (auto* controllable : { static_cast<Controllable*> (nullptr), static_cast<Controllable*> (a.get()) })
    {
        provider.current = controllable;

        EXPECT_EQ (missing->getTarget(), nullptr);
        EXPECT_EQ (missing->getType(), nullptr);
        // Reads give neutral answers, an empty text, 0 or an empty list, while writes return a
        // non-zero status so that a caller can tell they went nowhere.
        EXPECT_TRUE (missing->getValue()->isUndefined());
        EXPECT_EQ (missing->getValue()->getAsString(), "");
        EXPECT_EQ (missing->getValue()->getAsDouble(), 0.0);
        EXPECT_NE (missing->getValue()->setFromDouble (1.0), 0);
        EXPECT_NE (missing->getValue()->setFromString ("x"), 0);
        EXPECT_EQ (missing->getValueList()->size(), 0);
        EXPECT_NE (missing->getValueList()->addDouble (1.0), 0);
        EXPECT_EQ (missing->getChoices()->size(), 0);
        EXPECT_TRUE (missing->getMaximum()->isUndefined());
        // Unlike the type and the modifier, a converter is there even without a target.
        EXPECT_NE (missing->getValueConverter(), nullptr);
        EXPECT_EQ (missing->getValueModifier(), nullptr);
        EXPECT_EQ (missing->createCopy ("copy"), nullptr);
        // Has nothing to check afterwards; it just has to return.
        missing->notifyListeners (false);

        BasicControllable holder;
        holder.addParameter (missing.get());
        // The undefined value leaves the part after the equals sign empty, but the parameter still
        // counts as one.
        EXPECT_EQ (holder.describe(), "controllable defines 1 parameters:\neditLoop.cutoff=\n");
    }
}

/** Accepts true only. */
struct TrueOnlyProvider final : public hrbControllableLib::DynamicValueProvider<bool>
{
    int getValue (ParameterValue*, bool& value) override
    {
        value = state;
        return 0;
    }

    // Refuses false with -1 and leaves the state alone, so a test can tell a refused write from a
    // stored one.
    int setValue (ParameterValue*, bool value) override
    {
        if (! value)
            return -1;

        state = value;
        return 0;
    }

    bool state = true;
};

TEST_F (Delegation, ADynamicValueReadsItsProviderAndReportsARefusedWrite)
{
    auto flag = ParameterTypes::boolType().createParameter ("loop0.edit");
    TrueOnlyProvider provider;
    // Gets the provider as a raw pointer. The provider is declared first and therefore outlives
    // this value.
    hrbControllableAPI::ParameterValuePtr dynamic (new hrbControllableLib::DynamicBoolParameterValue (flag.get(), &provider, false));

    EXPECT_FALSE (dynamic->isUndefined());
    EXPECT_TRUE (dynamic->getAsBool());
    // The provider's own status comes back, and the next read asks the provider again instead of
    // returning the refused false.
    EXPECT_EQ (dynamic->setFromBool (false), -1);
    EXPECT_TRUE (provider.state);
    EXPECT_TRUE (dynamic->getAsBool());
    // The text is converted to a bool first, which the provider then accepts.
    EXPECT_EQ (dynamic->setFromString ("true"), 0);

    // Without a provider the value is undefined, reads as 0 and refuses writes.
    hrbControllableAPI::ParameterValuePtr unprovided (new hrbControllableLib::DynamicFloatParameterValue (gain.get(), nullptr, false));
    EXPECT_TRUE (unprovided->isUndefined());
    EXPECT_EQ (unprovided->getAsDouble(), 0.0);
    EXPECT_NE (unprovided->setFromDouble (1.0), 0);
}

// A write goes to the first target on the calling thread. The other targets are brought into line
// later, when the change is delivered on the message thread, so for a short time the targets
// differ.
TEST_F (Delegation, AMultiTargetParameterCopiesItsFirstTargetToTheOthersAfterDelivery)
{
    // Keeps the parameters alive, as the pointer returned for each of them lasts just for the
    // statement that adds it.
    juce::ReferenceCountedArray<Parameter> targets;

    for (int i = 0; i < 3; ++i)
        targets.add (ParameterTypes::floatType().createParameter ("gain").get());

    juce::ReferenceCountedObjectPtr<hrbControllableLib::MultiTargetDelegatingParameter> all (
        new hrbControllableLib::MultiTargetDelegatingParameter ("gain", targets));
    RecordingListener listener;
    all->addListener (&listener, false);

    runOnWorker ([&] { all->getValue()->setFromDouble (0.6); });
    EXPECT_EQ (targets[0]->getValue()->getAsDouble(), 0.6);
    EXPECT_EQ (targets[1]->getValue()->getAsDouble(), 0.0);

    ASSERT_TRUE (pumpMessagesUntil ([&] { return targets[2]->getValue()->getAsDouble() == 0.6; }));
    EXPECT_EQ (targets[1]->getValue()->getAsDouble(), 0.6);
    // Gives notifications caused by the copying time to arrive, as a count taken at once could
    // miss them.
    pumpPendingMessages (60);
    EXPECT_EQ (listener.count(), 1) << "one delivery for the one change, none for the copies";

    all->removeListener (&listener, false);
}
} // namespace
