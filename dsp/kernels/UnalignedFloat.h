#pragma once

/** A float at any byte address. The kernels accept destinations and sources that are not
    float-aligned, so their one-element steps read and write through this type, whose alignment of
    1 tells the compiler (and the undefined-behaviour sanitizer) that the address may be odd. */
typedef float UnalignedFloat __attribute__ ((aligned (1), may_alias));
