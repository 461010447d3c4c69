#include "framework/lib/notification/PostponedChangeScope.h"

using namespace hrbControllableAPI;

PostponedChangeScope::PostponedChangeScope (Reuse& strategiesToReuse)
{
    if (! strategiesToReuse.inUse)
    {
        reuse = &strategiesToReuse;
        reuse->inUse = true;
    }
}

void PostponedChangeScope::add (Parameter& parameter)
{
    savedStrategies.push_back (parameter.getChangeListenerStrategy());

    if (reuse == nullptr)
    {
        parameter.setChangeListenerStrategy (new PostponingChangeListenerStrategy (parameter));
    }
    else
    {
        // The strategy at this position serves again when it postpones the same parameter.
        auto& kept = reuse->strategies;
        const auto position = parameters.size();

        if (position == kept.size())
            kept.emplace_back (new PostponingChangeListenerStrategy (parameter));
        else if (! kept[position]->postpones (parameter))
            kept[position] = new PostponingChangeListenerStrategy (parameter);

        kept[position]->forgetChanges();
        parameter.setChangeListenerStrategy (kept[position].get());
    }

    parameters.emplace_back (&parameter);
}

void PostponedChangeScope::addAll (Controllable& controllable)
{
    const auto& all = controllable.getParameters();
    parameters.reserve (parameters.size() + static_cast<size_t> (all.size()));
    savedStrategies.reserve (savedStrategies.size() + static_cast<size_t> (all.size()));

    for (auto* parameter : all)
        add (*parameter);
}

void PostponedChangeScope::flush()
{
    if (reuse != nullptr)
    {
        for (size_t i = 0; i < parameters.size(); ++i)
            parameters[i]->setChangeListenerStrategy (savedStrategies[i].get());

        const auto count = parameters.size();
        parameters.clear();
        savedStrategies.clear();

        // Kept beyond the scope, so each notifies here, as a dropped one would.
        for (auto i = count; i-- > 0;)
            reuse->strategies[i]->notifyIfChanged();

        // Those of a larger earlier scope would keep their parameters alive for nothing.
        reuse->strategies.resize (count);
        reuse->inUse = false;
        reuse = nullptr;
        return;
    }

    std::vector<ChangeListenerStrategyPtr> postponing;
    postponing.reserve (parameters.size());

    for (size_t i = 0; i < parameters.size(); ++i)
    {
        postponing.push_back (parameters[i]->getChangeListenerStrategy());
        parameters[i]->setChangeListenerStrategy (savedStrategies[i].get());
    }

    parameters.clear();
    savedStrategies.clear();

    // Each postponing strategy loses its last reference here and notifies its parameter if a
    // change was recorded.
    while (! postponing.empty())
        postponing.pop_back();
}
