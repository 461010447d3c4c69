#pragma once

#include "library/soundbank/SoundbankSample.h"

#include <optional>
#include <vector>

class BrowsingConnection;

/** The rows of one listing of samples, which lists the ids alone: an item's row is read with those
    of its neighbours in the listing (LibraryLimits::listedSampleRowsPerRead at a time) when it is
    first asked for, and kept.

    Items may outlive the library that listed them; a row asked for after its connection was
    closed, or after its sample was removed, stays empty. Used on the message thread only. */
class ListedSampleRows final : public SoundbankSampleRows
{
public:
    ListedSampleRows (BrowsingConnection& connection, std::vector<juce::int64> ids);

    const SoundbankSampleRow& getRow (int index) override;

private:
    void readPage (int index);

    juce::WeakReference<BrowsingConnection> connection;
    std::vector<juce::int64> ids;
    std::vector<std::optional<SoundbankSampleRow>> rows;
};
