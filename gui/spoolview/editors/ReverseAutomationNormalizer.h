#pragma once

#include "framework/api/AutomationNormalizer.h"

/** Maps a slice's reverse flag onto the pie of the slice editors: a reversed slice shows a full
    wedge (1), a forward one a half wedge (0.5). Back from the pie, only a pointer beyond three
    quarters of the wedge reverses the slice, so that a half wedge stays forward when the pointer
    rests on its end. Stateless; any thread. */
class ReverseAutomationNormalizer final : public hrbControllableAPI::AutomationNormalizer
{
public:
    /** 1 for a value above 0.5 (reversed), else 0.5. The limits are not used. */
    float toNormalized (double value, double minimum, double maximum) const override;

    /** 1 (reversed) for a host value above 0.75, else 0 (forward). The limits are not used. */
    double fromNormalized (float normalized, double minimum, double maximum) const override;

    /** Always: the flag needs no range. */
    bool canNormalize (double minimum, double maximum) const override;
};
