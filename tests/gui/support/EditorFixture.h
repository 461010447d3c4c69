#pragma once

#include "framework/api/ParameterValueList.h"
#include "framework/toolbox/components/ControllableComponentConnector.h"
#include "gui/keys/SelectionWriter.h"
#include "gui/spoolview/editors/EditorOwner.h"
#include "tests/player/engine/EngineFixture.h"
#include "tests/support/MessagePump.h"

namespace vendril::test
{
/** The loop view's part as the editors see it: keys 2, 5 and 7 selected with 5 the edit loop, a
    loop range of the test's choice, and a count of the redraws asked for the slices' directions. */
class SelectedKeysOwner final : public EditorOwner
{
public:
    static constexpr int editLoop = 5;
    static inline const juce::Array<int> selected { 2, editLoop, 7 };

    explicit SelectedKeysOwner (VendrilEngine& engine) : writer (engine, [] { return selected; }) {}

    const SelectionWriter& getSelectionWriter() const override { return writer; }
    juce::Point<double> getCurrentLoopRange() const override { return loopRange; }
    void sliceDirectionsChanged() override { ++directionRedraws; }

    juce::Point<double> loopRange { 0.0, 0.0 };
    int directionRedraws = 0;

private:
    SelectionWriter writer;
};

/** A real engine with three selected keys and an editor of the test's on the desktop. */
class EditorFixture : public EngineFixture
{
protected:
    EditorFixture() { path ("editLoopIndex").getValue()->setFromInt (SelectedKeysOwner::editLoop); }

    ~EditorFixture() override { connector->disconnectAll(); }

    /** Connects the editor and shows it as a window of its own, edge × edge, at the desktop's
        corner, where the pointer can reach it. */
    template <typename Editor>
    void show (Editor& editor, int edge = 400)
    {
        editor.connect (*connector, *engine);
        editor.setBounds (0, 0, edge, edge);
        editor.addToDesktop (0);
        editor.setVisible (true);
        pumpPendingMessages();
    }

    /** The entries of a list parameter as doubles. */
    std::vector<double> entries (const juce::String& name) const
    {
        std::vector<double> values;
        if (const auto* list = path (name).getValueList())
            for (int i = 0; i < list->size(); ++i)
                values.push_back (list->get (i)->getAsDouble());
        return values;
    }

    void setEntries (const juce::String& name, const std::vector<double>& values) const
    {
        const auto* list = path (name).getValueList();
        for (int i = 0; i < (int) values.size(); ++i)
            list->get (i)->setFromDouble (values[(size_t) i]);
    }

    juce::String keyPath (int key, const juce::String& name) const { return "loop" + juce::String (key) + "." + name; }

    /** The value of every selected key, edit loop first. */
    std::vector<double> onSelection (const juce::String& name) const
    {
        std::vector<double> values;
        for (const int key : { SelectedKeysOwner::editLoop, 2, 7 })
            values.push_back (path (keyPath (key, name)).getValue()->getAsDouble());
        return values;
    }

    static std::vector<double> three (double v) { return { v, v, v }; }

    SelectedKeysOwner owner { *engine };
    const juce::ReferenceCountedObjectPtr<hrbControllableToolbox::ControllableComponentConnector> connector {
        new hrbControllableToolbox::ControllableComponentConnector()
    };
};
} // namespace vendril::test
