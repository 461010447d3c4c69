#pragma once

#include "bench/quality/StretchAdapter.h"

#include <memory>
#include <string>
#include <vector>

namespace vendril::quality
{
/** Every engine the bench can drive. To add an engine: write its adapter file in adapters/ and
    add one line to the list in EngineCatalogue.cpp. */
class EngineCatalogue
{
public:
    EngineCatalogue();

    std::vector<std::string> getNames() const;

    /** A fresh adapter, or null for an unknown name. */
    std::unique_ptr<StretchAdapter> create (const std::string& name) const;

    /** The grid of settings the table and a --check without a setting use. */
    static std::vector<StretchSetting> standardSettings();

private:
    struct Entry
    {
        std::string name;
        std::unique_ptr<StretchAdapter> (*make)();
    };
    std::vector<Entry> entries;
};
} // namespace vendril::quality
