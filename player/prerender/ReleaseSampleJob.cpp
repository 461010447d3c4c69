/*
 * Carries one sample reference out of its holder's hands: takeSample claims the job through taken,
 * then either giveBack returns the sample or run drops it, caching it first if nobody else holds
 * it.
 */
#include "player/prerender/ReleaseSampleJob.h"

#include "library/samples/SamplePoolManager.h"

bool ReleaseSampleJob::takeSample (PreparedSample::Ptr& sample) noexcept
{
    bool expected = false;
    if (! taken.compare_exchange_strong (expected, true, std::memory_order_acquire))
        return false;

    held = std::move (sample);
    return true;
}

void ReleaseSampleJob::giveBack (PreparedSample::Ptr& sample) noexcept
{
    sample = std::move (held);
    taken.store (false, std::memory_order_release);
}

int ReleaseSampleJob::run (SamplePoolManager& pool)
{
    if (held != nullptr && held.use_count() == 1)
        pool.storeInCache (held, false);

    held.reset();
    preparationThread.removeJob (SamplePreparationJob::Ptr (this));
    // Cleared last, so takeSample cannot refill held while run still uses it.
    taken.store (false, std::memory_order_release);
    return SampleJobResult::done;
}
