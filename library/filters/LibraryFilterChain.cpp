/*
 * Turns the active option names into a linked chain of filters and prepares the samples they list.
 * build gets each name's filter from getFilterByName, which also writes the current choice into
 * that filter, then orders and links them. restrictListings runs on the finished chain, and its
 * result is the condition for the listings. The filters are members shared by successive chains,
 * so a new build changes the links and settings an earlier chain relies on.
 */
#include "library/filters/LibraryFilterChain.h"

LibraryFilterChain::LibraryFilterChain (const SQLiteDatabase& database) : connection (database)
{
    LibraryFilter* const all[] = { &bpm, &key, &soundbank, &parentFolder, &instrFamily,
                                   &instrName, &constrKit, &genre, &folder, &favorites,
                                   &tags, &sampleType, &containsSample, &search };

    for (auto* filter : all)
        filter->setConnection (connection);
}

LibraryFilter* LibraryFilterChain::getFilterByName (LibraryFilterOptions& options, const juce::String& name)
{
    auto* option = options.getParameter (name);
    if (option == nullptr)
        return nullptr;

    const auto choice = option->getValue()->getChoiceIndex();

    const std::pair<const char*, LibraryFilter*> columns[] = {
        { "BPM", &bpm },
        { "Key", &key },
        { "Soundbank", &soundbank },
        { "Instrument", &instrFamily },
        { "Genre", &genre },
        { "Tags", &tags },
    };

    for (const auto& [columnName, filter] : columns)
        if (name == columnName)
            return filter;

    if (name == "Folder Type")
    {
        constrKit.setProdPacks (choice > 0);
        return &constrKit;
    }

    if (name == "Favorites")
    {
        // Choices count from 0 and stars from 1: choice 2 asks for s.rating>=3.
        favorites.setMinRating (choice + 1);
        return &favorites;
    }

    if (name == "Sample Type")
    {
        // Choice 1, the loops, sets neither flag, which leaves s.sampleType=2.
        sampleType.setTypes (choice == 0, choice == 2);
        return &sampleType;
    }

    if (name == "Search")
    {
        const auto text = option->getValue()->getAsString().trim();
        if (text.isEmpty())
            return nullptr;

        search.setSearchText (text);
        return &search;
    }

    return nullptr;
}

LibraryFilterChain::Chain LibraryFilterChain::build (LibraryFilterOptions& options, const juce::StringArray& names)
{
    Chain chain;

    for (const auto& name : names)
    {
        auto* filter = getFilterByName (options, name);
        if (filter == nullptr)
            continue;

        if (filter->isBrowsable())
        {
            chain.filters.push_back (filter);
            if (filter == &instrFamily)
                chain.filters.push_back (&instrName);
        }
        else
        {
            // Favorites, Key, Sample Type become sample type, favorites, key, and parentFolder
            // closes the chain.
            chain.filters.insert (chain.filters.begin(), filter);
            ++chain.numStanding;
        }
    }

    // The folder tree closes a chain of standing filters without a search, and also the chain of
    // an empty name list. A blank search adds no filter but still counts as a name here, so it
    // gets parentFolder.
    if (chain.numStanding != names.size() || names.contains ("Search"))
    {
        if (! names.contains ("Instrument"))
            chain.filters.push_back (&parentFolder);
    }
    else
    {
        chain.filters.push_back (&folder);
    }

    for (size_t i = 0; i < chain.filters.size(); ++i)
        chain.filters[i]->link (i > 0 ? chain.filters[i - 1] : nullptr,
                                i + 1 < chain.filters.size() ? chain.filters[i + 1] : nullptr);

    return chain;
}

SQLiteCondition LibraryFilterChain::restrictListings (const Chain& chain, const SQLiteCondition& restriction)
{
    SQLiteSelectBuilder standing;
    SQLiteCondition candidates;

    for (const auto* filter : chain.filters)
    {
        // Browsable filters are asked too: the tags filter has both a value column and a standing
        // condition.
        standing.addCondition (filter->getStandingCondition());

        // Only the search narrows the samples by candidates, and a chain holds it once.
        if (auto filterCandidates = filter->getCandidateIds(); ! filterCandidates.isEmpty())
            candidates = std::move (filterCandidates);
    }

    // Checked before the restriction is added, so that a restriction alone does not start a search
    // for matches.
    if (standing.getWhere().isEmpty())
    {
        connection.readAllSamples();
        return restriction;
    }

    standing.addCondition (restriction);
    return connection.storeMatches (standing.getWhereCondition(), candidates);
}

juce::StringArray LibraryFilterChain::getTitles (const Chain& chain)
{
    juce::StringArray titles;
    for (const auto* filter : chain.filters)
        if (filter->isBrowsable())
            titles.add (filter->getTitle());

    return titles;
}
