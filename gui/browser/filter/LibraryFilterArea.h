#pragma once

#include "framework/api/ParameterChangeListener.h"
#include "framework/toolbox/components/ControllableComponentConnector.h"
#include "gui/browser/filter/LibraryFilterButton.h"
#include "gui/browser/filter/OverlayFilterButton.h"

#include <array>
#include <memory>

/** The strip above the library's columns that edits the library's filter options: nine filter
    buttons and "Show All" in two rows, and a search box whose text applies on Return or when the
    box loses the focus (Escape puts the applied text back). While the applied search text is
    empty a "Search" caption covers the box. Message thread. */
class LibraryFilterArea final : public juce::Component,
                                private juce::TextEditor::Listener,
                                private hrbControllableAPI::ParameterChangeListener
{
public:
    /** The shell (null: none) applies the buttons' choices. */
    explicit LibraryFilterArea (ScreenShell* shell = nullptr);
    ~LibraryFilterArea() override;

    /** Binds the search box to the options' "Search" text through the connector and follows
        that text. The buttons are bound on their own. The options must outlive the area. */
    void connect (hrbControllableToolbox::ControllableComponentConnector& connector, LibraryFilterOptions& options);

    LibraryFilterButton& getButton (const juce::String& name);
    juce::TextEditor& getSearchEditor() noexcept { return searchEditor; }
    OverlayFilterButton& getSearchOverlay() noexcept { return searchOverlay; }

    void paint (juce::Graphics& g) override;
    void resized() override;

private:
    void parameterChanged (hrbControllableAPI::ParameterPtr parameter) override;
    void textEditorReturnKeyPressed (juce::TextEditor&) override;
    void textEditorEscapeKeyPressed (juce::TextEditor&) override;
    void textEditorFocusLost (juce::TextEditor&) override;
    void showOverlayWhenSearchIsEmpty();

    ScreenShell* const shell;
    std::array<std::unique_ptr<LibraryFilterButton>, 10> buttons;
    juce::TextEditor searchEditor { "searchEditor" };
    OverlayFilterButton searchOverlay { "Search", searchEditor, shell };
    hrbControllableAPI::ParameterPtr searchParameter;

    JUCE_DECLARE_NON_COPYABLE (LibraryFilterArea)
};
