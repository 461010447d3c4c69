#pragma once

#include <gtest/gtest.h>

#include <ostream>
#include <string>

/** Table cases that carry a name: the name names the parameterised test and prints the case.
    Bring both into a test file's namespace with using-declarations so that the printer finds
    the operator next to the case types. */
namespace vendril::test
{
template <typename Case>
std::string caseName (const ::testing::TestParamInfo<Case>& tested)
{
    return tested.param.name;
}

template <typename Case, typename = decltype (std::declval<const Case&>().name)>
std::ostream& operator<< (std::ostream& out, const Case& c)
{
    return out << c.name;
}
} // namespace vendril::test
