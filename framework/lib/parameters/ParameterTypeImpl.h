#pragma once

#include "framework/lib/notification/LockFreeParameterFifo.h"

#include <atomic>
#include <memory>

namespace hrbControllableLib
{
class AsyncUpdateTimer;

/** The common part of the eight parameter types: flags, default converter, the change queue and
    its counted delivery timer. Subclasses create the value objects of their kind. */
class ParameterTypeImpl : public hrbControllableAPI::ParameterType
{
public:
    ~ParameterTypeImpl() override;

    bool isString() const override { return kind == ValueKind::text; }
    bool isFloat() const override { return kind == ValueKind::floating; }
    bool isInt() const override { return kind == ValueKind::integer; }
    bool isBool() const override { return kind == ValueKind::boolean; }
    bool isList() const override { return list; }

    hrbControllableAPI::ParameterDefPtr createParameter (const juce::String& name) override;
    hrbControllableAPI::ParameterValueListPtr createValueList (hrbControllableAPI::Parameter* owner, int role) override;
    hrbControllableAPI::ParameterValuePtr createZeroValue (hrbControllableAPI::Parameter* owner, int role) override;

    hrbControllableAPI::ValueConverter* getDefaultConverter() const override { return defaultConverter.get(); }
    hrbControllableAPI::ValueModifier* getDefaultModifier() const override { return nullptr; }

    bool enqueueChange (hrbControllableAPI::Parameter* parameter) override;
    bool removeFromQueue (hrbControllableAPI::Parameter* parameter) override;
    void clearQueue() override { queue.clear(); }

    /** The first start creates and starts the timer; later ones only count. */
    void startAsyncUpdates() override;

    /** The last stop stops and deletes the timer. */
    void stopAsyncUpdates() override;

    /** Delivers every queued change to the asynchronous listeners (message thread). Entries added
        meanwhile are delivered too; a listener that stops the updates ends the drain. */
    void drainQueue();

    bool isAsyncUpdateRunning() const noexcept;
    int getNumQueued() const noexcept { return queue.getNumReady(); }

protected:
    enum class ValueKind
    {
        boolean,
        integer,
        floating,
        text
    };

    ParameterTypeImpl (ValueKind kind, bool isList);

private:
    void deleteTimer();

    const ValueKind kind;
    const bool list;
    LockFreeParameterFifo queue;
    const hrbControllableAPI::ValueConverterPtr defaultConverter;
    std::atomic<int> startCount { 0 };
    std::atomic<AsyncUpdateTimer*> timer { nullptr };
};
} // namespace hrbControllableLib
