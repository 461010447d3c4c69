/*
 * Keeps three parameters of a loop in agreement by looking at which one changed and what all three
 * now hold. Each notification leads to at most one correction, and the notifications of the
 * corrections find nothing left to do.
 */
#include "player/loop/TimeStretchTypeListener.h"

#include "framework/api/ParameterValue.h"

TimeStretchTypeListener::TimeStretchTypeListener (hrbControllableAPI::Parameter& timeStretchType, hrbControllableAPI::Parameter& kelvaneProcMode,
                                                  hrbControllableAPI::Parameter& resampling)
    : type (&timeStretchType), engineMode (&kelvaneProcMode), resamplingMode (&resampling)
{
    for (auto* parameter : { type.get(), engineMode.get(), resamplingMode.get() })
        parameter->addListener (this, false);

    // This counts as a change of the type: a mode of 3 beside another type is taken as leaving,
    // and the mode becomes 0, the initial savedMode.
    parameterChanged (type);
}

TimeStretchTypeListener::~TimeStretchTypeListener()
{
    for (auto* parameter : { type.get(), engineMode.get(), resamplingMode.get() })
        parameter->removeListener (this, false);
}

void TimeStretchTypeListener::parameterChanged (hrbControllableAPI::ParameterPtr parameter)
{
    const juce::String typeText = type->getValue()->getAsString();
    const juce::String modeText = engineMode->getValue()->getAsString();
    const int mode = resamplingMode->getValue()->getAsInt();
    const bool typeIsPitchSpeed = typeText == pitchSpeedType;
    const bool modeIsPitchSpeed = mode == pitchSpeedMode;
    const bool typeChanged = parameter == type;
    const bool modeChanged = parameter == resamplingMode;

    if (typeIsPitchSpeed != modeIsPitchSpeed)
    {
        if (! typeChanged && ! modeChanged)
            return;

        // True when the type changed to "Pitch Speed", or when the mode changed to 3 under another
        // type.
        if (typeChanged == typeIsPitchSpeed)
        {
            // Entering: the side that changed is the one now in "Pitch Speed".
            if (typeIsPitchSpeed)
            {
                savedMode = mode;
                resamplingMode->getValue()->setFromInt (pitchSpeedMode);
            }
            else
            {
                // The mode before 3 is already overwritten and cannot be saved, so leaving will
                // give 1.
                savedMode = 1;
                type->getValue()->setFromString (pitchSpeedType);
            }
        }
        else
        {
            // Leaving, from either side: the engine mode and the saved resampling mode return.
            type->getValue()->setFromString (modeText);
            resamplingMode->getValue()->setFromInt (savedMode);
        }

        return;
    }

    // In "Pitch Speed" the engine mode may differ from the type, as it holds what leaving will
    // restore.
    if (typeIsPitchSpeed || typeText == modeText)
        return;

    if (typeChanged)
        engineMode->getValue()->setFromString (typeText);
    else if (parameter == engineMode)
        type->getValue()->setFromString (modeText);
}
