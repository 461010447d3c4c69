#pragma once

#include "bench/quality/adapters/EngineBlockAdapter.h"

#include <string>

namespace vendril::quality
{
/** The "Efficient V3" engine (V3 type 1) as the player drives it. Other V3 types are driven the
    same way under their own names. */
class EfficientV3Adapter : public EngineBlockAdapter
{
public:
    EfficientV3Adapter();

    std::string getName() const override { return name; }

protected:
    /** A V3 engine of `type` under `name`. */
    EfficientV3Adapter (std::string name, int type);

private:
    std::string name;
};
} // namespace vendril::quality
