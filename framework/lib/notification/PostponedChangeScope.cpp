#include "framework/lib/notification/PostponedChangeScope.h"

#include "framework/lib/notification/PostponingChangeListenerStrategy.h"

using namespace hrbControllableAPI;

void PostponedChangeScope::add (Parameter& parameter)
{
    savedStrategies.add (parameter.getChangeListenerStrategy());
    parameter.setChangeListenerStrategy (new PostponingChangeListenerStrategy (parameter));
    parameters.add (&parameter);
}

void PostponedChangeScope::addAll (Controllable& controllable)
{
    const auto& all = controllable.getParameters();
    parameters.ensureStorageAllocated (parameters.size() + all.size());
    savedStrategies.ensureStorageAllocated (savedStrategies.size() + all.size());

    for (auto* parameter : all)
        add (*parameter);
}

void PostponedChangeScope::flush()
{
    juce::ReferenceCountedArray<ChangeListenerStrategy> postponing;

    for (int i = 0; i < parameters.size(); ++i)
    {
        postponing.add (parameters.getUnchecked (i)->getChangeListenerStrategy());
        parameters.getUnchecked (i)->setChangeListenerStrategy (savedStrategies.getObjectPointerUnchecked (i));
    }

    parameters.clear();
    savedStrategies.clear();

    // Each postponing strategy loses its last reference here and notifies its parameter if a
    // change was recorded.
    while (! postponing.isEmpty())
        postponing.removeLast();
}
