#pragma once

#include <juce_gui_basics/juce_gui_basics.h>

namespace vendril::test
{
/** The top-level window of the type on screen whose title is this, or null. */
template <typename WindowType>
WindowType* findTopLevelWindow (const juce::String& title)
{
    for (int i = 0; i < juce::TopLevelWindow::getNumTopLevelWindows(); ++i)
        if (auto* window = dynamic_cast<WindowType*> (juce::TopLevelWindow::getTopLevelWindow (i)))
            if (window->getName() == title && window->isShowing())
                return window;

    return nullptr;
}

inline juce::AlertWindow* findAlertWindow (const juce::String& title)
{
    return findTopLevelWindow<juce::AlertWindow> (title);
}

inline juce::DialogWindow* findDialogWindow (const juce::String& title)
{
    return findTopLevelWindow<juce::DialogWindow> (title);
}

/** The value a progress bar shows (from 0 to 1), as it tells assistive technology. */
inline double progressBarValue (juce::ProgressBar& bar)
{
    auto* handler = bar.getAccessibilityHandler();
    return handler != nullptr && handler->getValueInterface() != nullptr ? handler->getValueInterface()->getCurrentValue() : -1.0;
}

/** The first descendant of the component (depth first) of the type, or null. */
template <typename ComponentType>
ComponentType* findDescendant (juce::Component& parent)
{
    for (auto* child : parent.getChildren())
    {
        if (auto* found = dynamic_cast<ComponentType*> (child))
            return found;
        if (auto* found = findDescendant<ComponentType> (*child))
            return found;
    }
    return nullptr;
}
/** Whether every channel of the two colours differs by at most the given number of steps. */
inline bool isNearColour (juce::Colour a, juce::Colour b, int steps)
{
    return std::abs (a.getRed() - b.getRed()) <= steps && std::abs (a.getGreen() - b.getGreen()) <= steps
           && std::abs (a.getBlue() - b.getBlue()) <= steps && std::abs (a.getAlpha() - b.getAlpha()) <= steps;
}

/** The folder for pictures a person looks at: gui/screenshots beside the test executable
    (build/tests/gui/screenshots), wherever the tests are started from. */
inline juce::File screenshotFolder()
{
    return juce::File::getSpecialLocation (juce::File::currentExecutableFile).getParentDirectory().getChildFile ("gui/screenshots");
}

/** Writes the image as a PNG into the screenshot folder for a person to look at. */
inline void keepScreenshot (const juce::Image& image, const juce::String& name)
{
    const auto folder = screenshotFolder();
    folder.createDirectory();
    const auto file = folder.getChildFile (name + ".png");
    file.deleteFile();
    juce::FileOutputStream out (file);
    juce::PNGImageFormat().writeImageToStream (image, out);
}
} // namespace vendril::test
