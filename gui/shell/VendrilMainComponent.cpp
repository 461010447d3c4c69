/*
 * Switches between the loop view and browser screens and lays out the shared parts around them
 * from fractions of the component's size. Swipes and direct requests both lead to switchToScreen,
 * which puts the new screen under the old one, slides the old one away or hides it, and then moves
 * currentScreen on. A resize places the children again and reads currentScreen to decide which
 * screen lies in front.
 */
#include "gui/shell/VendrilMainComponent.h"

#include "gui/look/Artwork.h"
#include "gui/look/Palette.h"

namespace
{
// The layout as fractions of the main component's width and height.
struct Place
{
    double x, y, width, height;
};

constexpr Place loopViewPlace { 0.0057, 0.0857, 0.9905, 0.72 };
constexpr Place browserPlace { 0.0057, 0.0943, 0.9905, 0.7129 };
constexpr Place productLogoPlace { 0.0095, 0.0914, 0.2591, 0.04 };
constexpr Place menuAreaPlace { 0.0476, 0.0, 0.6567, 0.0343 };
constexpr Place topBarPlace { 0.0076, 0.0343, 0.9867, 0.0543 };
constexpr Place iconPlace { 0.014, 0.0014, 0.0267, 0.0343 };
// At the base size of 525 by 700 this runs from 541 to 560 down, over the lower end of both
// screens, which reach 564 and 565. The line is added after the screens and so lies in front of
// them.
constexpr Place loopInfoPlace { 0.0076, 0.7729, 0.9867, 0.0271 };

// Black band at the top, as a fraction of the height.
constexpr float topBandHeight = 0.095f;

// Rounds position and size separately: at 525 by 700, browserPlace gives x 3, y 66, width 520 and
// height 499.
juce::Rectangle<int> place (const Place& p, int width, int height)
{
    return { juce::roundToInt (p.x * width), juce::roundToInt (p.y * height), juce::roundToInt (p.width * width),
             juce::roundToInt (p.height * height) };
}
} // namespace

VendrilMainComponent::VendrilMainComponent (DialogService& dialogService) : dialogs (dialogService)
{
    addAndMakeVisible (spoolviewScreen);
    addAndMakeVisible (browserScreen);
    addAndMakeVisible (publisherLogo);
    productLogo.setName ("logo");
    addAndMakeVisible (productLogo);
    keyArea.setName ("KAA");
    addAndMakeVisible (keyArea);
    menuArea.setName ("menuArea");
    addAndMakeVisible (menuArea);
    topBar.setName ("topBar");
    addAndMakeVisible (topBar);
    addAndMakeVisible (iconButton);
    loopInfo.setName ("loopInfo");
    addChildComponent (loopInfo);

    browserScreen.setVisible (false);
    // Must be set before the setSize below, which runs resized, where this pointer is handed to
    // toBehind.
    currentScreen = &spoolviewScreen;

    for (auto* artwork : { (juce::Component*) &publisherLogo, (juce::Component*) &productLogo, (juce::Component*) &iconButton })
        artwork->setLookAndFeel (&artworkLook);
    publisherLogo.setImage (Artwork::makeWordMark());
    productLogo.setImage (Artwork::makeProductLogo());
    iconButton.setImages (false, true, true, Artwork::makeIcon(), 1.0f, juce::Colours::transparentBlack, {}, 1.0f,
                          juce::Colours::transparentBlack, {}, 1.0f, juce::Colours::transparentBlack, 0.0f);

    setSize (baseWidth, baseHeight);
}

VendrilMainComponent::~VendrilMainComponent()
{
    // The screens are declared after the animator and so are destroyed before it. A running slide
    // is dropped here while both still exist; false skips the jump to its final bounds.
    animator.cancelAllAnimations (false);
}

juce::Rectangle<int> VendrilMainComponent::getLoopViewBounds (int width, int height)
{
    return place (loopViewPlace, width, height);
}

juce::Rectangle<int> VendrilMainComponent::getBrowserBounds (int width, int height)
{
    return place (browserPlace, width, height);
}

juce::Rectangle<int> VendrilMainComponent::getScreenBounds (const juce::Component& screen) const
{
    return &screen == &browserScreen ? getBrowserBounds (getWidth(), getHeight()) : getLoopViewBounds (getWidth(), getHeight());
}

void VendrilMainComponent::paint (juce::Graphics& g)
{
    g.fillAll (Palette::backgroundColour);
    g.setColour (juce::Colours::black);
    g.fillRect (0.0f, 0.0f, (float) getWidth(), topBandHeight * (float) getHeight());
}

void VendrilMainComponent::resized()
{
    const int w = getWidth(), h = getHeight();

    spoolviewScreen.setBounds (getLoopViewBounds (w, h));
    browserScreen.setBounds (getBrowserBounds (w, h));

    const int publisherWidth = juce::roundToInt (0.2372 * w);
    publisherLogo.setBounds (juce::roundToInt (0.9905 * w) - publisherWidth, juce::roundToInt (0.0014 * h), publisherWidth,
                             juce::roundToInt (0.0343 * h));
    productLogo.setBounds (place (productLogoPlace, w, h));

    const int keyAreaHeight = juce::roundToInt (0.1929 * h);
    keyArea.setBounds (juce::roundToInt (0.0057 * w), h - keyAreaHeight, juce::roundToInt (0.9905 * w), keyAreaHeight);
    menuArea.setBounds (place (menuAreaPlace, w, h));
    topBar.setBounds (place (topBarPlace, w, h));
    iconButton.setBounds (place (iconPlace, w, h));
    loopInfo.setBounds (place (loopInfoPlace, w, h));

    if (tutorial != nullptr)
        tutorial->setBounds (getLocalBounds());

    auto& other = currentScreen == &browserScreen ? static_cast<juce::Component&> (spoolviewScreen) : browserScreen;
    // The lines above also bring a screen that had slid out back to its place, where it overlaps
    // the current one, so it has to go behind.
    other.toBehind (currentScreen);
}

void VendrilMainComponent::switchToScreen (juce::Component& screen, int direction)
{
    auto& other = &screen == &browserScreen ? static_cast<juce::Component&> (spoolviewScreen) : browserScreen;

    if (! other.isVisible())
        return;
    if (animator.isAnimating (&spoolviewScreen) || animator.isAnimating (&browserScreen))
        return;

    screen.toBehind (&other);
    // A screen that slid out earlier still has the shifted bounds its animation ended with, so
    // both are put back in place before anything moves.
    screen.setBounds (getScreenBounds (screen));
    other.setBounds (getScreenBounds (other));
    screen.setAlpha (1.0f);
    screen.setVisible (true);

    // Just the sign of direction counts: with a screen 520 wide, a direction of 35 gives a
    // distance of 520 and one of -35 gives -520.
    const int distance = direction > 0 ? other.getWidth() : direction < 0 ? -other.getWidth()
                                                                          : 0;

    // The true makes JUCE slide a snapshot in place of the old screen, which is itself hidden as
    // soon as the slide starts. Equal start and end speeds of 1.0 keep the pace even.
    if (distance != 0)
        animator.animateComponent (&other, other.getBounds().translated (distance, 0), 1.0f, slideMs, true, 1.0, 1.0);
    else
        other.setVisible (false);

    // Changes when the slide starts, not when it ends, and before the top bar repaints, since
    // isBrowserScreenShown answers from this pointer.
    currentScreen = &screen;
    keyArea.renotifyEditLoopIndex();
    topBar.repaintScreenButtons();

    // Leaving the browser stops its prelisten; coming back does not start it again.
    if (&screen == &spoolviewScreen)
        browserScreen.getPrelistenArea().setPlaying (false);
}

void VendrilMainComponent::swipe (juce::Component& draggedScreen, const juce::MouseEvent& drag)
{
    const int distance = drag.getDistanceFromDragStartX();

    // The comparison is strict: a drag of 10 pixels does nothing, one of 11 switches. The signed
    // distance serves as the direction.
    if (std::abs (distance) > swipeThreshold)
        switchToScreen (&draggedScreen == &browserScreen ? static_cast<juce::Component&> (spoolviewScreen) : browserScreen,
                        distance);
}

void VendrilMainComponent::showTutorial (bool show)
{
    if (show)
    {
        tutorial = std::make_unique<TutorialOverlay> (this);
        addAndMakeVisible (*tutorial);
        tutorial->toFront (false);
    }
    else
    {
        tutorial.reset();
    }

    // A new introduction has no bounds yet; resized stretches it over the whole component.
    resized();
}

void VendrilMainComponent::revealSample (const juce::String& url)
{
    browserScreen.getListArea().getFolderContainer().revealSample (url);
}

hrbControllableAPI::Parameter& VendrilMainComponent::getActiveSnapModeParameter() noexcept
{
    return spoolviewScreen.getSpoolviewComponent().getActiveSnapModeParameter();
}

juce::String VendrilMainComponent::getSnapModeLabel()
{
    return spoolviewScreen.getSpoolviewComponent().getSnapModeLabel();
}
