#pragma once

/** The checks every validating entry makes before it touches anything, in their fixed order:
    KernelStatus::nullPointer when any of the pointers is null, else badCount when n < 1, else ok. */
int checkArguments (const void* p, int n) noexcept;
int checkArguments (const void* p, const void* q, int n) noexcept;
int checkArguments (const void* p, const void* q, const void* r, int n) noexcept;
