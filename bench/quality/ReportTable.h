#pragma once

#include "bench/quality/QualityRow.h"

#include <cstdio>

namespace vendril::quality
{
/** Prints rows as one fixed-width table. */
class ReportTable
{
public:
    explicit ReportTable (std::FILE* destination);

    void printHeader() const;
    void printRow (const QualityRow& row) const;

    /** What each column means, printed under the table. */
    void printLegend() const;

private:
    std::FILE* out;
};
} // namespace vendril::quality
