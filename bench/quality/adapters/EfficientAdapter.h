#pragma once

#include "bench/quality/adapters/EngineBlockAdapter.h"

#include <string>

namespace vendril::quality
{
/** A Pro-family engine as the player drives it: "pro" and "transient" (modes 0 and 1),
    "efficient" (mode 2) or the identical mode 3 under "efficient-mode3", and SOLO ("solo", mode 4;
    "solo-resampled", mode 5). */
class EfficientAdapter : public EngineBlockAdapter
{
public:
    explicit EfficientAdapter (int mode);

    std::string getName() const override;

private:
    int mode;
};
} // namespace vendril::quality
