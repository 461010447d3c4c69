/*
 * Checks that a controllable which merely lists parameters accepts null entries and keeps their
 * places, while lookup and description pass over them.
 */
#include "framework/lib/parameters/ReferencingControllable.h"
#include "framework/lib/parameters/ParameterTypes.h"

#include <gtest/gtest.h>

namespace
{
using hrbControllableLib::ParameterTypes;
using hrbControllableLib::ReferencingControllable;

TEST (ReferencingControllable, NullEntriesAreSkippedByLookupAndDescription)
{
    auto gain = ParameterTypes::floatType().createParameter ("gain");
    auto name = ParameterTypes::stringType().createParameter ("name");
    gain->getValue()->setFromDouble (0.5);
    name->getValue()->setFromString ("kick");

    juce::ReferenceCountedObjectPtr<ReferencingControllable> referencing (new ReferencingControllable());
    referencing->addParameter (nullptr);
    referencing->addParameter (gain.get());
    referencing->addParameter (nullptr);
    referencing->addParameter (name.get());

    EXPECT_EQ (referencing->getParameters().size(), 4) << "null entries are kept as they were appended";
    // This parameter is the last of the four entries, so the search has to get past both nulls to
    // reach it.
    EXPECT_EQ (referencing->getParameter ("name"), name.get());
    EXPECT_EQ (referencing->getParameter ("missing"), nullptr);
    EXPECT_EQ (referencing->getParameter (""), nullptr);
    // The count in the heading covers the two real parameters, not the four entries.
    EXPECT_EQ (referencing->describe(), "controllable defines 2 parameters:\ngain=0.5\nname=kick\n");
}
} // namespace
