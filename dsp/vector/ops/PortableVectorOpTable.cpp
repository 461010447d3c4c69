/*
 * Ties each slot of the plain level to a portable operation or to one shared by all levels. The
 * table is a single const object, so every call hands back a reference to the same one and callers
 * may keep it.
 */
#include "dsp/vector/ops/PortableVectorOpTable.h"

#include "dsp/vector/fft/ChrbfCcf_If.h"
#include "dsp/vector/fft/ChrbfFFTGen.h"
#include "dsp/vector/ops/PortableVectorOps.h"
#include "dsp/vector/ops/SharedVectorOps.h"

const VectorOpTable& portableVectorOpTable()
{
    // Entries meet their slots by position alone. add, subtract, multiply and divide have one
    // signature, so swapping two of them would still compile.
    static const VectorOpTable table {
        allocFloats_gen,
        freeFloats_all,
        zeroFloats_gen,
        maxWithIndex_gen,
        minWithIndex_gen,
        mean_gen,
        stdDev_gen,
        maxElementwise_gen,
        add_gen,
        addScalar_gen,
        subtract_gen,
        multiply_gen,
        scale_gen,
        divide_gen,
        multiplyAdd_gen,
        absolute_gen,
        exponential_gen,
        squareRoot_gen,
        logClamped_gen,
        dotProduct_gen,
        thresholdBelow_gen,
        thresholdAbove_gen,
        packSplitComplex_all,
        unpackToSplitComplex_all,
        addComplex_all,
        multiplyComplexPacked_gen,
        noOperation,
        phase_gen,
        multiplyAddComplexPacked_gen,
        magnitude_gen,
        conjugatePacked_all,
        wrapPhase_gen,
        sinCos_gen,
        true,
        createFft_gen,
        destroyFft_gen,
        createCrossCorrelation_all,
        destroyCrossCorrelation_all,
    };
    return table;
}
