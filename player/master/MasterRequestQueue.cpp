#include "player/master/MasterRequestQueue.h"

bool MasterRequestQueue::post (Request request) noexcept
{
    const auto kind = static_cast<std::uint8_t> (request);

    // Only the poster that raises the flag enqueues; the flag drops only after the drain has
    // emptied the request's slot. So every index taken but not yet drained belongs to a different
    // kind, fewer than capacity indices lie ahead of this one, and its slot is free.
    if (waiting[kind].exchange (true))
        return false;

    const auto index = writeIndex.fetch_add (1);
    slots[index % capacity].store (kind);
    return true;
}
