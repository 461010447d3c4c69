/*
 * Turns null pointers and counts below 1 into a status; the longer overloads test their last
 * pointer and delegate the rest, so the count is judged last.
 */
#include "dsp/kernels/sets/ArgumentCheck.h"

#include "dsp/kernels/DspStatus.h"

int checkArguments (const void* p, int n) noexcept
{
    if (p == nullptr)
        return KernelStatus::nullPointer;
    return n < 1 ? KernelStatus::badCount : KernelStatus::ok;
}

int checkArguments (const void* p, const void* q, int n) noexcept
{
    return q == nullptr ? KernelStatus::nullPointer : checkArguments (p, n);
}

int checkArguments (const void* p, const void* q, const void* r, int n) noexcept
{
    return r == nullptr ? KernelStatus::nullPointer : checkArguments (p, q, n);
}
