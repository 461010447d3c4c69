#pragma once

#include "framework/lib/parameters/ParameterTypeImpl.h"

#include <juce_events/juce_events.h>

#include <array>

namespace hrbControllableLib
{
/** The eight process-wide parameter types, shared by every parameter of every instance. Each is
    made on first use and lives until the process ends. */
struct ParameterTypes
{
    static ParameterTypeImpl& boolType();
    static ParameterTypeImpl& boolListType();
    static ParameterTypeImpl& intType();
    static ParameterTypeImpl& intListType();
    static ParameterTypeImpl& floatType();
    static ParameterTypeImpl& floatListType();
    static ParameterTypeImpl& stringType();
    static ParameterTypeImpl& stringListType();

    /** All eight, in the order double, String, int, bool, then the four list types alike. */
    static std::array<ParameterTypeImpl*, 8> all();
};

/** Counted start of the delivery timers of all eight types; called by every plug-in instance
    when it is created, so the timers run while at least one instance exists. */
void startAllAsyncUpdates();

/** Counted stop, called when an instance is destroyed. */
void stopAllAsyncUpdates();
} // namespace hrbControllableLib
