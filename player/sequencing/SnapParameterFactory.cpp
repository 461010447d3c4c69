#include "player/sequencing/SnapParameterFactory.h"

#include "framework/lib/notification/PostponedChangeScope.h"
#include "framework/lib/parameters/ParameterTypes.h"
#include "player/settings/SnapModeValueConverter.h"

using hrbControllableLib::ParameterTypes;

namespace
{
constexpr int modeChoices[] = { 1, 2, 3, 4, 6, 8, 12, 16, 24, 32, 48, 64 };
constexpr int initialChoice = 7;

/** Whether n lies within the range of the mode's own choices: only such a mode sizes a times
    list, so a mode written past the converter or restored from a foreign state (100,000,
    2^31 - 1) never makes a list of that many entries. Counts between the choices are modes too
    (a slice sequencer's count). */
bool isWithinChoicesOf (const hrbControllableAPI::Parameter& mode, int n)
{
    bool belowOrAt = false, aboveOrAt = false;

    for (auto* choice : mode.getChoices()->getArray())
    {
        if (choice->isUndefined())
            continue;
        belowOrAt = belowOrAt || choice->getAsInt() <= n;
        aboveOrAt = aboveOrAt || choice->getAsInt() >= n;
    }

    return belowOrAt && aboveOrAt;
}
} // namespace

SnapParameterFactory::~SnapParameterFactory()
{
    for (auto* mode : modeParameters)
        mode->removeListener (this, true);
}

SnapParameterFactory::SnapPair SnapParameterFactory::createSnapPair (const juce::String& timesName, const juce::String& modeName)
{
    SnapPair pair { ParameterTypes::floatListType().createParameter (timesName), ParameterTypes::intType().createParameter (modeName),
                    new SnapGrid() };
    pairOfMode.emplace (pair.mode.get(), modeParameters.size());
    timesParameters.add (pair.times);
    modeParameters.add (pair.mode);
    grids.add (pair.grid);

    auto& choices = *pair.mode->getChoices();

    for (int n : modeChoices)
        choices.addInt (n);

    if (modeName == loopSnapModeName)
        choices.addInt (SnapModeValueConverter::off);

    pair.mode->setValueConverter (new SnapModeValueConverter());

    // The default is set before the factory listens, so that only the value writes the times.
    pair.mode->getDefaultValue()->setFromInt (modeChoices[initialChoice]);
    pair.mode->addListener (this, true);
    pair.mode->getValue()->setFromInt (modeChoices[initialChoice]);
    return pair;
}

void SnapParameterFactory::parameterChanged (hrbControllableAPI::ParameterPtr parameter)
{
    const auto found = pairOfMode.find (parameter.get());

    if (found == pairOfMode.end())
        return;

    const int k = found->second;
    const int n = parameter->getValue()->getAsInt();

    if (n < 1 || ! isWithinChoicesOf (*parameter, n))
        return;

    auto& times = *timesParameters.getObjectPointerUnchecked (k);
    PostponedChangeScope scope;
    scope.add (times);
    auto& list = *times.getValueList();
    list.clear();

    for (int j = 0; j <= n; ++j)
        list.addDouble (SnapGrid::timeAt (j, n));

    grids.getObjectPointerUnchecked (k)->publish (n);
}
