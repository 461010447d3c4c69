#pragma once

#include <fftw3.h>

namespace vendril::quality
{
/** Deleters that let std::unique_ptr own FFTW's aligned buffers and its plans. */
struct FftwFree
{
    void operator() (void* data) const { fftw_free (data); }
};

struct FftwPlanDestroy
{
    void operator() (fftw_plan_s* plan) const { fftw_destroy_plan (plan); }
};
} // namespace vendril::quality
