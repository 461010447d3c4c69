/*
 * Keeps the shared parameter types in one function-local static and switches their delivery timers
 * as a group. The accessors and all() go through sharedTypes(), so the first call to any of them
 * builds the whole set. Each type counts its own starts, so every group start needs exactly one
 * group stop.
 */
#include "framework/lib/parameters/ParameterTypes.h"

#include "framework/lib/notification/DeferredReleaseQueue.h"
#include "framework/lib/parameters/ParameterTypeBool.h"

namespace hrbControllableLib
{
namespace
{
/** The eight types are made together on first use, so that every object made later, any
    parameter included, is destroyed before all of them at the end of the process. */
struct SharedTypes
{
    // The constructor argument tells whether the type is a list type.
    const juce::ReferenceCountedObjectPtr<ParameterTypeImpl> boolType { new ParameterTypeBool (false) };
    const juce::ReferenceCountedObjectPtr<ParameterTypeImpl> boolListType { new ParameterTypeBool (true) };
    const juce::ReferenceCountedObjectPtr<ParameterTypeImpl> intType { new ParameterTypeInt (false) };
    const juce::ReferenceCountedObjectPtr<ParameterTypeImpl> intListType { new ParameterTypeInt (true) };
    const juce::ReferenceCountedObjectPtr<ParameterTypeImpl> floatType { new ParameterTypeFloat (false) };
    const juce::ReferenceCountedObjectPtr<ParameterTypeImpl> floatListType { new ParameterTypeFloat (true) };
    const juce::ReferenceCountedObjectPtr<ParameterTypeImpl> stringType { new ParameterTypeString (false) };
    const juce::ReferenceCountedObjectPtr<ParameterTypeImpl> stringListType { new ParameterTypeString (true) };
};

const SharedTypes& sharedTypes()
{
    static const SharedTypes types;
    return types;
}
} // namespace

ParameterTypeImpl& ParameterTypes::boolType() { return *sharedTypes().boolType; }
ParameterTypeImpl& ParameterTypes::boolListType() { return *sharedTypes().boolListType; }
ParameterTypeImpl& ParameterTypes::intType() { return *sharedTypes().intType; }
ParameterTypeImpl& ParameterTypes::intListType() { return *sharedTypes().intListType; }
ParameterTypeImpl& ParameterTypes::floatType() { return *sharedTypes().floatType; }
ParameterTypeImpl& ParameterTypes::floatListType() { return *sharedTypes().floatListType; }
ParameterTypeImpl& ParameterTypes::stringType() { return *sharedTypes().stringType; }
ParameterTypeImpl& ParameterTypes::stringListType() { return *sharedTypes().stringListType; }

std::array<ParameterTypeImpl*, 8> ParameterTypes::all()
{
    // AbstractParameter's destructor walks this array to cancel queued changes; a type left out
    // would keep pointers to destroyed parameters in its queue.
    return { &floatType(), &stringType(), &intType(), &boolType(),
             &floatListType(), &stringListType(), &intListType(), &boolListType() };
}

void startAllAsyncUpdates()
{
    for (auto* type : ParameterTypes::all())
        type->startAsyncUpdates();
}

void stopAllAsyncUpdates()
{
    // With two starts counted, the first stop lowers each count to 1 and the timers run on; the
    // second lowers it to 0 and deletes them.
    for (auto* type : ParameterTypes::all())
        type->stopAsyncUpdates();

    // Pending releases belong to the message thread, so a stop on another thread leaves them
    // waiting. On the message thread this happens at every stop, not just the last.
    if (juce::MessageManager::existsAndIsCurrentThread())
        DeferredReleaseQueue::getInstance().releasePending();
}
} // namespace hrbControllableLib
