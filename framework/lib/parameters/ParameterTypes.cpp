#include "framework/lib/parameters/ParameterTypes.h"

#include "framework/lib/notification/DeferredReleaseQueue.h"
#include "framework/lib/parameters/ParameterTypeBool.h"

namespace hrbControllableLib
{
namespace
{
template <typename TypeClass, bool isList>
ParameterTypeImpl& sharedType()
{
    static const juce::ReferenceCountedObjectPtr<ParameterTypeImpl> instance (new TypeClass (isList));
    return *instance;
}
} // namespace

ParameterTypeImpl& ParameterTypes::boolType() { return sharedType<ParameterTypeBool, false>(); }
ParameterTypeImpl& ParameterTypes::boolListType() { return sharedType<ParameterTypeBool, true>(); }
ParameterTypeImpl& ParameterTypes::intType() { return sharedType<ParameterTypeInt, false>(); }
ParameterTypeImpl& ParameterTypes::intListType() { return sharedType<ParameterTypeInt, true>(); }
ParameterTypeImpl& ParameterTypes::floatType() { return sharedType<ParameterTypeFloat, false>(); }
ParameterTypeImpl& ParameterTypes::floatListType() { return sharedType<ParameterTypeFloat, true>(); }
ParameterTypeImpl& ParameterTypes::stringType() { return sharedType<ParameterTypeString, false>(); }
ParameterTypeImpl& ParameterTypes::stringListType() { return sharedType<ParameterTypeString, true>(); }

std::array<ParameterTypeImpl*, 8> ParameterTypes::all()
{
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
    for (auto* type : ParameterTypes::all())
        type->stopAsyncUpdates();

    if (juce::MessageManager::existsAndIsCurrentThread())
        DeferredReleaseQueue::getInstance().releasePending();
}
} // namespace hrbControllableLib
