#pragma once

#include "dsp/vector/ops/VectorOpTable.h"

/** The table of the plain level (0): the portable operations, with the shared ones. */
const VectorOpTable& portableVectorOpTable();
