#pragma once

/** The plain (portable) implementations of the vector operations, bound at level 0 and the
    reference behaviour of every processor level. They check nothing: null pointers and negative
    counts are the caller's fault; n = 0 does at most the fixed first steps. All arithmetic is
    single precision and accumulations run in index order. See VectorOpTable for the slots. */

float* allocFloats_gen (int n);
int zeroFloats_gen (float* v, int n);
int maxWithIndex_gen (const float* v, float* maxOut, int* indexOut, int n);
int minWithIndex_gen (const float* v, float* minOut, int* indexOut, int n);
int mean_gen (const float* v, float* out, int n);
int stdDev_gen (const float* v, float* out, int n);
int maxElementwise_gen (float* dst, const float* src, int n);
int add_gen (float* dst, const float* src, int n);
int addScalar_gen (float* v, float c, int n);
int subtract_gen (float* dst, const float* src, int n);
int multiply_gen (float* dst, const float* src, int n);
int scale_gen (float* v, float c, int n);
int divide_gen (float* dst, const float* src, int n);
int multiplyAdd_gen (float* dst, const float* a, const float* b, int n);
int absolute_gen (float* v, int n);
int exponential_gen (float* v, int n);
int squareRoot_gen (float* v, int n);
int logClamped_gen (float* v, float level, float floorValue, int n);
int dotProduct_gen (const float* a, const float* b, float* out, int n);
int thresholdBelow_gen (float* v, float level, float value, int n);
int thresholdAbove_gen (float* v, float level, float value, int n);

int multiplyComplexPacked_gen (float* dst, const float* src, int pairs);
int phase_gen (float* out, const float* spectrum, int pairs);
int multiplyAddComplexPacked_gen (float* dst, const float* a, const float* b, int pairs);
int magnitude_gen (float* out, const float* spectrum, int pairs);
int wrapPhase_gen (float* out, const float* in, int n);
int sinCos_gen (float* sinOut, float* cosOut, const float* in, int n);
