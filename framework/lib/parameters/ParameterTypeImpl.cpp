#include "framework/lib/parameters/ParameterTypeImpl.h"

#include "framework/lib/converters/DefaultValueConverter.h"
#include "framework/lib/notification/AsyncUpdateTimer.h"
#include "framework/lib/parameters/FrameworkLimits.h"
#include "framework/lib/parameters/ParameterValueListImpl.h"
#include "framework/lib/parameters/ValueHoldingParameter.h"

namespace hrbControllableLib
{
using namespace hrbControllableAPI;

ParameterTypeImpl::ParameterTypeImpl (ValueKind valueKind, bool isList)
    : kind (valueKind),
      list (isList),
      queue (limits::changeQueueCapacity),
      defaultConverter (new DefaultValueConverter())
{
}

ParameterTypeImpl::~ParameterTypeImpl()
{
    deleteTimer();
}

ParameterDefPtr ParameterTypeImpl::createParameter (const juce::String& name)
{
    return new ValueHoldingParameter (name, *this);
}

ParameterValueListPtr ParameterTypeImpl::createValueList (Parameter* owner, int role)
{
    return new ParameterValueListImpl (owner, role);
}

ParameterValuePtr ParameterTypeImpl::createZeroValue (Parameter* owner, int role)
{
    auto value = createValue (owner, role);

    switch (kind)
    {
        case ValueKind::boolean: value->setFromBool (false); break;
        case ValueKind::integer: value->setFromInt (0); break;
        case ValueKind::floating: value->setFromDouble (0.0); break;
        case ValueKind::text: value->setFromString ({}); break;
    }

    return value;
}

bool ParameterTypeImpl::enqueueChange (Parameter* parameter)
{
    return parameter != nullptr && queue.push (*parameter);
}

bool ParameterTypeImpl::removeFromQueue (Parameter* parameter)
{
    return parameter != nullptr && queue.remove (*parameter);
}

void ParameterTypeImpl::startAsyncUpdates()
{
    if (startCount.fetch_add (1) != 0)
        return;

    auto* newTimer = new AsyncUpdateTimer (*this);
    timer.store (newTimer);
    newTimer->startTimer (limits::asyncUpdatePeriodMilliseconds);
}

void ParameterTypeImpl::stopAsyncUpdates()
{
    if (startCount.fetch_sub (1) == 1)
        deleteTimer();
}

void ParameterTypeImpl::deleteTimer()
{
    auto* stopped = timer.exchange (nullptr);

    if (stopped == nullptr)
        return;

    stopped->stopTimer();

    // A timer callback may be running on the message thread; delete the timer there.
    if (juce::MessageManager::getInstanceWithoutCreating() == nullptr || juce::MessageManager::existsAndIsCurrentThread())
        delete stopped;
    else
        juce::MessageManager::callAsync ([stopped] { delete stopped; });
}

bool ParameterTypeImpl::isAsyncUpdateRunning() const noexcept
{
    auto* current = timer.load();
    return current != nullptr && current->isTimerRunning();
}

void ParameterTypeImpl::drainQueue()
{
    queue.reportOverruns();

    Parameter* parameter = nullptr;

    // Only the entries queued before this tick: a thread that keeps posting faster than the
    // listeners here take (an unpaced render thread on a loaded machine) would otherwise hold the
    // message thread in this loop for good. Entries posted meanwhile, by that thread or by the
    // listeners themselves, wait for the next tick. A destroyed parameter has cancelled its
    // entries, so every entry taken here is alive.
    for (int left = queue.getNumReady(); left > 0 && isAsyncUpdateRunning() && queue.pop (parameter); --left)
        if (parameter != nullptr)
            parameter->notifyListeners (true);
}
} // namespace hrbControllableLib
