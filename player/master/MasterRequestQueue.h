#pragma once

#include "player/settings/PlayerLimits.h"

#include <array>
#include <atomic>
#include <cstddef>
#include <cstdint>

/** Loop work that the master chain's rules ask for on any thread and that the audio thread does
    at the start of its next block, before the keys are forwarded: only the audio thread touches
    the loops, the synced-loop list and the master stretcher.

    Lock-free and fixed (sequentially consistent throughout): each kind of request waits at most once (posting one that already waits
    does nothing), so the queue, with room for every kind, can never fill. Requests are handed out
    in the order they were posted. Any number of threads may post; one thread drains. Nothing
    allocates. */
class MasterRequestQueue
{
public:
    enum class Request : std::uint8_t
    {
        /** Stop every loop without re-sync and set the master stretch factor to 1. */
        commit,
        /** Switch every trigger off through the engine (with re-sync). */
        switchTriggersOff
    };

    static constexpr int capacity = PlayerLimits::masterRequestKinds;

    /** Any thread. Returns false when the request was already waiting. */
    bool post (Request request) noexcept;

    /** The drain thread: calls handle (request) for each waiting request in posting order.
        Requests posted meanwhile wait for the next drain unless already handed out. */
    template <typename Handler>
    void drain (Handler&& handle)
    {
        for (int taken = 0; taken < capacity; ++taken)
        {
            const auto head = readIndex.load();
            auto& slot = slots[head % capacity];

            // A slot is ready once its poster has stored the request and published it.
            const auto kind = slot.load();

            if (kind == empty)
                return;

            slot.store (empty);
            readIndex.store (head + 1);
            waiting[kind].store (false);
            handle (static_cast<Request> (kind));
        }
    }

    /** Whether the request waits. Any thread. */
    bool isWaiting (Request request) const noexcept { return waiting[static_cast<std::size_t> (request)].load(); }

private:
    static constexpr std::uint8_t empty = 0xff;

    std::array<std::atomic<bool>, capacity> waiting {};
    std::array<std::atomic<std::uint8_t>, capacity> slots { { empty, empty } };
    std::atomic<std::uint32_t> writeIndex { 0 }, readIndex { 0 };
};
