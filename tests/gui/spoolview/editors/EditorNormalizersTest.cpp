/*
 * Checks that the normalizer chosen for an editor parameter fits the range that parameter really
 * has, and that the reverse normalizer switches at the right pointer position. The first test
 * looks up a live parameter by its path, builds the normalizer from the case's choice, and maps
 * the two ends of the range to 0 and 1 and back. Two tables feed it, one for slice lists and one
 * for pad parameters. The second test needs no engine and works on a normalizer it creates itself.
 */
#include "gui/spoolview/editors/EditorNormalizers.h"

#include "framework/api/ParameterValue.h"
#include "framework/api/ParameterValueList.h"
#include "gui/spoolview/editors/ReverseAutomationNormalizer.h"
#include "tests/player/engine/EngineFixture.h"

namespace
{
using namespace vendril::test;
using Kind = NormalizerChoice::Kind;

struct EditorParameterCase
{
    // Becomes the last part of the test name, so it must be unique within its table and hold
    // nothing but letters, digits and underscores. Formant may appear in both tables because their
    // prefixes differ.
    const char* name;
    const char* path;
    NormalizerChoice choice;
};

// GoogleTest prints the parameter through this operator, so a failure shows the path of the
// parameter concerned.
std::ostream& operator<< (std::ostream& out, const EditorParameterCase& c)
{
    return out << c.path;
}

// The fixture base already brings in ::testing::Test, so the parameter comes from
// WithParamInterface; TestWithParam would add a second Test base.
class EditorParameters : public EngineFixture, public ::testing::WithParamInterface<EditorParameterCase>
{
};

/** Every parameter an editor spreads over its pie or pad can be spread: its range maps onto the
    whole of 0 to 1, and back again. */
TEST_P (EditorParameters, MapOntoTheWholeRange)
{
    const auto& c = GetParam();
    auto& parameter = path (c.path);
    const auto normalizer = EditorNormalizers::make (c.choice, parameter);
    // Both checks are assertions because the lines below dereference the normalizer and rely on it
    // being able to map this range.
    ASSERT_NE (normalizer, nullptr);
    ASSERT_TRUE (EditorNormalizers::canNormalize (*normalizer, parameter));

    const double minimum = parameter.getMinimum()->getAsDouble();
    const double maximum = parameter.getMaximum()->getAsDouble();
    EXPECT_LT (minimum, maximum);

    // The reverse normalizer draws an unset flag as half a wedge, so its minimum maps to 0.5
    // rather than 0 and the checks below cannot hold for it. ReverseWedge covers its mapping
    // instead.
    if (c.choice.kind == Kind::reverse)
        return;

    // A choice parameter spreads its choices, which need not reach its limits.
    const auto* choiceList = parameter.getChoices();
    const bool byChoice = c.choice.kind == Kind::choice;
    // The choice list is dereferenced for the choice kind alone, and there it must have at least
    // one entry. The first and last entries must be the ends of the spread, since they have to map
    // to 0 and 1.
    const double first = byChoice ? choiceList->get (0)->getAsDouble() : minimum;
    const double last = byChoice ? choiceList->get (choiceList->size() - 1)->getAsDouble() : maximum;

    EXPECT_FLOAT_EQ (normalizer->toNormalized (first, minimum, maximum), 0.0f);
    EXPECT_FLOAT_EQ (normalizer->toNormalized (last, minimum, maximum), 1.0f);
    // The tolerance grows with the range, so wide and narrow parameters are held to the same
    // relative accuracy: a range 2 wide allows an error of 0.000002.
    EXPECT_NEAR (normalizer->fromNormalized (0.0f, minimum, maximum), first, 1.0e-6 * (maximum - minimum));
    EXPECT_NEAR (normalizer->fromNormalized (1.0f, minimum, maximum), last, 1.0e-6 * (maximum - minimum));
}

constexpr NormalizerChoice linear { Kind::linear, 0.0f };
// Differs from linear in its second member alone. The ends of the range must still map to exactly
// the same places, so both go through the same checks.
constexpr NormalizerChoice linearSnap { Kind::linear, 0.03f };
constexpr NormalizerChoice logarithmic { Kind::logarithmic, 0.0f };
constexpr NormalizerChoice logarithmicFine { Kind::logarithmic, 0.01f };
constexpr NormalizerChoice logarithmicSnap { Kind::logarithmic, 0.03f };
constexpr NormalizerChoice squareRoot { Kind::squareRoot, 0.0f };
constexpr NormalizerChoice choices { Kind::choice, 0.0f };
constexpr NormalizerChoice flag { Kind::boolean, 0.0f };
constexpr NormalizerChoice reverse { Kind::reverse, 0.0f };

INSTANTIATE_TEST_SUITE_P (
    SliceEditors, EditorParameters,
    ::testing::Values (EditorParameterCase { "Gain", "editLoop.gain.slices", linear },
                       EditorParameterCase { "Balance", "editLoop.balance.slices", linear },
                       EditorParameterCase { "Resampling", "editLoop.resamplingRatio.slices", choices },
                       EditorParameterCase { "Pitch", "editLoop.pitchSemitones.slices", choices },
                       EditorParameterCase { "Formant", "editLoop.formantFactor.slices", logarithmic },
                       EditorParameterCase { "Cutoff", "editLoop.filterFrequency.slices", logarithmicFine },
                       EditorParameterCase { "Resonance", "editLoop.filterQ.slices", logarithmicFine },
                       EditorParameterCase { "Reverse", "editLoop.reverse.slices", reverse }),
    [] (const ::testing::TestParamInfo<EditorParameterCase>& tested) { return std::string (tested.param.name); });

// The same family can be spread differently here than in the slice editors: the cutoff uses a
// square root on the pad but a logarithm in its slices. A changed choice therefore has to be
// updated in the matching table.
INSTANTIATE_TEST_SUITE_P (
    Pads, EditorParameters,
    ::testing::Values (EditorParameterCase { "Panorama", "editLoop.balance.xyMode", linearSnap },
                       EditorParameterCase { "Volume", "editLoop.gain.xyMode", linear },
                       EditorParameterCase { "Formant", "editLoop.formantFactor.xyMode", logarithmicSnap },
                       EditorParameterCase { "Pitch", "editLoop.pitchSemitones.xyMode", choices },
                       EditorParameterCase { "FinePitch", "editLoop.pitchSemitones.fine", linearSnap },
                       EditorParameterCase { "Cutoff", "editLoop.filterFrequency.xyMode", squareRoot },
                       EditorParameterCase { "Resonance", "editLoop.filterQ.xyMode", logarithmic },
                       EditorParameterCase { "Attack", "editLoop.envelopeAttack", squareRoot },
                       EditorParameterCase { "Release", "editLoop.envelopeRelease", squareRoot },
                       EditorParameterCase { "Reverse", "editLoop.globalReverse", flag },
                       EditorParameterCase { "Looping", "editLoop.loopingEnabled", flag }),
    [] (const ::testing::TestParamInfo<EditorParameterCase>& tested) { return std::string (tested.param.name); });

//==================================================================================================

struct ReverseCase
{
    const char* name;
    float pointer;
    double flag;
    float drawn;
};

std::ostream& operator<< (std::ostream& out, const ReverseCase& c)
{
    return out << c.name;
}

class ReverseWedge : public ::testing::TestWithParam<ReverseCase>
{
};

/** A pointer position sets the flag, and the flag draws a full or a half wedge. */
TEST_P (ReverseWedge, ReversesOnlyBeyondThreeQuarters)
{
    const ReverseAutomationNormalizer normalizer;
    const double flagValue = normalizer.fromNormalized (GetParam().pointer, 0.0, 1.0);
    EXPECT_EQ (flagValue, GetParam().flag);
    EXPECT_EQ (normalizer.toNormalized (flagValue, 0.0, 1.0), GetParam().drawn);
}

// The threshold itself does not reverse: 0.75 gives flag 0, 0.76 gives flag 1. Going back, flag 1
// draws 1.0 and flag 0 draws 0.5, so a pointer at the centre comes back as 0.5; the mapping is not
// a round trip.
INSTANTIATE_TEST_SUITE_P (Pointers, ReverseWedge,
                          ::testing::Values (ReverseCase { "JustBeyond", 0.76f, 1.0, 1.0f }, ReverseCase { "ThreeQuarters", 0.75f, 0.0, 0.5f },
                                             ReverseCase { "HalfWedge", 0.5f, 0.0, 0.5f }, ReverseCase { "FullWedge", 1.0f, 1.0, 1.0f },
                                             ReverseCase { "Centre", 0.0f, 0.0, 0.5f }),
                          [] (const ::testing::TestParamInfo<ReverseCase>& tested) { return std::string (tested.param.name); });
} // namespace
