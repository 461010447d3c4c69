#pragma once

#include "bench/quality/adapters/EngineBlockAdapter.h"
#include "dsp/stretch/engines/CKelvaneProV3If.h"

#include <string>

namespace vendril::quality
{
/** The "Efficient V3" engine (V3 type 1) as the player drives it. Other V3 types are driven the
    same way under their own names. */
class EfficientV3Adapter : public EngineBlockAdapter<CKelvaneProV3If>
{
public:
    EfficientV3Adapter();

    std::string getName() const override { return name; }

protected:
    /** A V3 engine of `type` under `name`. */
    EfficientV3Adapter (std::string name, int type);

    CKelvaneProV3If* makeEngine (int blockFrames, int numChannels, float sampleRate) const override;

private:
    std::string name;
    int type;
};
} // namespace vendril::quality
