/*
 * Builds the about box as a fixed column of labels and links. The constructor adds each child
 * through addLabel or addLink and then sets the size, which makes JUCE call resized() to place
 * them. Placement goes by index: child i takes row i of the table, so the table and the order of
 * the add calls must change together.
 */
#include "gui/shell/AboutBoxContent.h"

#include "gui/look/Palette.h"

namespace
{
// y and height of each child, in the order the children are made.
constexpr int rows[][2] = { { 304, 24 }, { 17, 24 }, { 41, 24 }, { 77, 24 }, { 101, 36 }, { 152, 24 }, { 176, 18 }, { 227, 24 }, { 251, 36 }, { 328, 20 }, { 189, 21 }, { 434, 20 }, { 368, 20 }, { 343, 21 }, { 383, 21 }, { 449, 20 } };

constexpr float headingHeight = 18.0f, textHeight = 16.0f;
const juce::String publisherSite ("https://quellmark.example.com/");
const juce::String developerSite ("https://quellmark.example.com/development");
const juce::String juceSite ("https://juce.com/");
} // namespace

juce::String getVersionString()
{
    // Pointer size tells the builds apart: 8 bytes means 64-bit.
    return juce::String ("2.6.6") + (sizeof (void*) == 8 ? "-x64" : "");
}

juce::String AboutBoxContent::getVersionLine()
{
    return "Version " + getVersionString() + " (build " + juce::String (buildNumber) + ")";
}

AboutBoxContent::AboutBoxContent()
{
    const auto highlight = Palette::highlightColour;
    const auto white = juce::Colours::white;

    addLabel ("Technologies", headingHeight, highlight);
    addLabel ("Vendril 2", 30.0f, highlight);
    // The label is made empty and filled through the returned pointer, without notifying label
    // listeners.
    addLabel ({}, 15.0f, white)->setText (getVersionLine(), juce::dontSendNotification);
    addLabel ("Concept & Idea", headingHeight, highlight);
    addLabel ("The Quellmark sound design team\nand its producers", textHeight, white);
    addLabel ("Software Development", headingHeight, highlight);
    addLabel ("The Quellmark development team at", textHeight, white);
    addLabel ("Interface Design", headingHeight, highlight);
    addLabel ("The Quellmark design team\nand its artists", textHeight, white);
    addLabel ("Time-stretching by the Kelvane engines of Quellmark", textHeight, white);
    addLink ("Quellmark Development", developerSite);
    addLabel ("(c) Quellmark. All rights reserved.", textHeight, white);
    addLabel ("Made with the JUCE class library", textHeight, white);
    addLink ("quellmark.example.com/development", developerSite);
    addLink ("juce.com", juceSite);
    addLink ("quellmark.example.com", publisherSite);

    // Has to come after the children are added: the size change calls resized() at once, and
    // earlier there would be nothing to place.
    setSize (380, 480);
}

juce::Label* AboutBoxContent::addLabel (const juce::String& text, float fontHeight, juce::Colour colour)
{
    auto* label = new juce::Label ({}, text);
    label->setFont (juce::Font (fontHeight, juce::Font::bold));
    label->setJustificationType (juce::Justification::centred);
    label->setEditable (false, false, false);
    label->setColour (juce::Label::textColourId, colour);
    label->setColour (juce::TextEditor::textColourId, juce::Colours::black);
    label->setColour (juce::TextEditor::backgroundColourId, juce::Colours::transparentBlack);
    // The owned array deletes the child; addAndMakeVisible only shows it. The position in the
    // array also selects its row.
    addAndMakeVisible (children.add (label));
    return label;
}

void AboutBoxContent::addLink (const juce::String& text, const juce::String& address)
{
    auto* link = new juce::HyperlinkButton (text, juce::URL (address));
    link->setColour (juce::HyperlinkButton::textColourId, juce::Colours::white);
    link->setTooltip (address);
    addAndMakeVisible (children.add (link));
}

void AboutBoxContent::paint (juce::Graphics& g)
{
    g.fillAll (Palette::panelColour);
}

void AboutBoxContent::resized()
{
    // Rows are not sorted by y: child 0 is at 304, child 1 above it at 17. Every added child needs
    // a row, as the loop runs to the number of children.
    for (int i = 0; i < children.size(); ++i)
        children[i]->setBounds (0, rows[i][0], getWidth(), rows[i][1]);
}
