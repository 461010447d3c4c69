#pragma once

#include <limits>
#include <memory>
#include <string>
#include <vector>

namespace enginecontract
{
/** The engine contract suite drives every engine through this small interface, so that one table
    of factory rows covers the Pro family (CKelvaneProIf) and the V3 engines (CKelvaneProV3If). */
class ContractEngine
{
public:
    virtual ~ContractEngine() = default;

    virtual int process (float** in, int inFrames, float** out) = 0;
    virtual int setOutputBlockSize (int frames) = 0;
    virtual int setStretchPitch (float stretch, float* pitch) = 0;
    virtual int reset() = 0;
    virtual int flush (float** out) = 0;
    /** Frames that ended without output because an inner stage ran dry; engines without such a
        stage report 0. */
    virtual long long exhaustedFrames() const { return 0; }
    /** Input frames an inner buffer dropped; engines without one report 0. */
    virtual long long droppedFrames() const { return 0; }
};

/** One row of the suite: a name and a factory for its mode or type, which takes the channel count
    and the largest block size; the largest stretch x pitch product the engine takes (the Pro
    family refuses products above 10, the V3 engines have no upper limit). */
struct EngineRow
{
    std::string name;
    std::unique_ptr<ContractEngine> (*make) (int channels, int maxBlockSize);
    float maxProduct = std::numeric_limits<float>::infinity();
    /** SOLO (pure PSOLA) differs in three documented ways. It takes every positive finite factor
        pair unchanged, so its frame need grows with pitch / stretch (67712 frames for the first
        block at stretch 0.25, pitch 8, over 34000 later), and input beyond its capacity of 41
        frame sizes is refused. Its synthesis places grains per output block, so the output
        depends on the block size. Its flush delivers whole blocks, then -1. */
    bool solo = false;
};

/** Every engine the suite covers, one row per mode. */
const std::vector<EngineRow>& engineRows();
} // namespace enginecontract
