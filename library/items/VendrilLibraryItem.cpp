/*
 * Supplies what library items share, chiefly the URL, which is assembled from the parent chain
 * once and then cached. Kinds that call getUrl() in their constructor need the members behind
 * their URL component set by then.
 */
#include "library/items/VendrilLibraryItem.h"

VendrilLibraryItem::VendrilLibraryItem (const juce::String& itemName, VendrilLibraryItem* parentItem)
    : parent (parentItem), name (itemName)
{
}

VendrilLibraryItem::~VendrilLibraryItem() = default;

juce::String VendrilLibraryItem::getUrl()
{
    if (url.isNotEmpty())
        return url;

    // Walks upwards, putting each ancestor in front: "Kit" in "Drums" below the unnamed root gives
    // "userbank:/Drums/Kit", then "userbank:Drums/Kit".
    juce::String path;
    for (auto* ancestor = parent; ancestor != nullptr; ancestor = ancestor->getParentPointer())
        path = ancestor->getUrlComponent() + "/" + path;

    const auto scheme = getUrlScheme();
    auto text = scheme + path + getUrlComponent();

    // The root's empty component leaves a "/" right after the scheme.
    if (text.startsWith (scheme + "/"))
        text = text.replace (scheme + "/", scheme);

    url = text;
    return url;
}

const SQLiteSelectBuilder& VendrilLibraryItem::getQuery() const
{
    static const SQLiteSelectBuilder empty;
    return empty;
}

VendrilLibraryItem::Array& VendrilLibraryItem::noChildren()
{
    static Array empty;
    return empty;
}
