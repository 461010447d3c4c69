#pragma once

/** The vector operations that every level binds to the same implementation. */

void freeFloats_all (float** p);
int packSplitComplex_all (float* packed, const float* re, const float* im, int n);
int unpackToSplitComplex_all (float* re, float* im, const float* packed, int n);
/** Runs the selected level's `add` over 2 · pairs floats. */
int addComplex_all (float* dst, const float* src, int pairs);
void noOperation();
int conjugatePacked_all (float* spectrum, int n);
