// vendril_make_artwork <regular font file> <bold font file> <output folder>: draws the button images
// and the tutorial pages of the screens as PNG files. Everything is drawn by code with the software
// renderer, so the files are the same on every run and need no display.
#include "gui/look/Palette.h"

#include <iostream>

namespace
{
// The two typefaces main loads for the tutorial pages; the button images use none. main checks
// both pointers for null before a page is drawn, so plain and strong can build fonts from them
// without a check of their own.
struct Fonts
{
    juce::Typeface::Ptr regular, bold;

    juce::Font plain (float height) const { return juce::Font (regular).withHeight (height); }
    juce::Font strong (float height) const { return juce::Font (bold).withHeight (height); }
};

// Gives null when the file cannot be read, which main turns into exit code 1. The typeface comes
// from the bytes of the given file, not from a font looked up by name on the system.
juce::Typeface::Ptr loadFont (const juce::File& file)
{
    juce::MemoryBlock data;
    if (! file.loadFileAsData (data))
        return nullptr;
    return juce::Typeface::createSystemTypefaceFor (data.getData(), data.getSize());
}

bool writePng (const juce::Image& image, const juce::File& file)
{
    // A FileOutputStream on an existing file starts writing at its end, so without the deletion a
    // second run would append the new PNG to the old one.
    file.deleteFile();
    juce::FileOutputStream stream (file);
    juce::PNGImageFormat png;
    // openedOk is tested first, so that nothing is encoded into a stream that failed to open.
    return stream.openedOk() && png.writeImageToStream (image, stream);
}

// Button images: one shape, drawn once in grey (idle) and once in orange (active).

void drawPlay (juce::Graphics& g)
{
    juce::Path triangle;
    // The tip lies at y 16, half the height of the 32-pixel image. The colour comes from the
    // caller, as for the other shapes.
    triangle.addTriangle (9.0f, 5.0f, 27.0f, 16.0f, 9.0f, 27.0f);
    g.fillPath (triangle);
}

void drawDie (juce::Graphics& g)
{
    // The outline runs from x 4 to 35 and from y 7 to 38, so its centre is (19.5, 22.5), where the
    // middle pip sits; the others lie 7.5 pixels from it on both axes. The pairs are pip centres,
    // and the loop subtracts the radius because fillEllipse takes the top left corner.
    g.drawRoundedRectangle (4.0f, 7.0f, 31.0f, 31.0f, 5.0f, 2.5f);
    for (auto [x, y] : { std::pair { 12.0f, 15.0f }, { 27.0f, 15.0f }, { 19.5f, 22.5f }, { 12.0f, 30.0f }, { 27.0f, 30.0f } })
        g.fillEllipse (x - 2.5f, y - 2.5f, 5.0f, 5.0f);
}

/** A curved arrow pointing left; mirrored, it points right. */
void drawCurvedArrow (juce::Graphics& g, bool pointsRight)
{
    juce::Path arrow;
    arrow.startNewSubPath (30.0f, 33.0f);
    arrow.cubicTo (34.0f, 20.0f, 26.0f, 12.0f, 14.0f, 14.0f);
    // The shaft is turned from a line into an outline, so that it forms one path with the head and
    // both can be mirrored and filled together.
    juce::Path stroked;
    juce::PathStrokeType (3.0f, juce::PathStrokeType::curved, juce::PathStrokeType::rounded).createStrokedPath (stroked, arrow);
    // The head's base at x 15 overlaps the end of the shaft at x 14, which leaves no gap between
    // them.
    stroked.addTriangle (4.0f, 14.0f, 15.0f, 6.0f, 15.0f, 22.0f);

    // Maps x to 37 - x, so the tip moves from 4 to 33. The 37 is the width of the undo and redo
    // images and has to change together with it.
    if (pointsRight)
        stroked.applyTransform (juce::AffineTransform::scale (-1.0f, 1.0f).translated (37.0f, 0.0f));
    g.fillPath (stroked);
}

// One row of the table in writeButtonImages. The draw functions use fixed pixel coordinates, so
// another width or height crops or pads the shape instead of scaling it. They must leave the
// colour alone, since it is set before the call.
struct ButtonImage
{
    const char* name;
    int width, height;
    std::function<void (juce::Graphics&)> draw;
};

// Writes each image once per colour: four shapes in two colours make eight files, such as
// play_grey.png. Stops at the first failure and leaves the files written before it in place.
bool writeButtonImages (const juce::File& folder)
{
    const ButtonImage images[] = {
        { "play", 32, 32, drawPlay },
        { "rnd", 39, 44, drawDie },
        { "undo", 37, 40, [] (juce::Graphics& g) { drawCurvedArrow (g, false); } },
        { "redo", 37, 40, [] (juce::Graphics& g) { drawCurvedArrow (g, true); } },
    };
    const std::pair<const char*, juce::Colour> colours[] = { { "grey", Palette::greyColour }, { "orange", Palette::highlightColour } };

    for (const auto& image : images)
        for (const auto& [colourName, colour] : colours)
        {
            // The image is cleared to full transparency, so the shape has no background of its
            // own.
            juce::Image picture (juce::Image::ARGB, image.width, image.height, true, juce::SoftwareImageType());
            {
                // The inner scope ends the drawing context before the picture is encoded.
                juce::Graphics g (picture);
                g.setColour (colour);
                image.draw (g);
            }
            if (! writePng (picture, folder.getChildFile (juce::String (image.name) + "_" + colourName + ".png")))
                return false;
        }
    return true;
}

// Tutorial pages: the main window drawn as a schematic at the page's scale, the regions a page talks
// about outlined in orange, and boxes of explanation; at the top right the page's navigation.

constexpr int pageWidth = 1066;
// The regions scale with the page size, but the explanation boxes, the navigation and the font
// heights are fixed in pixels and have to be adjusted by hand when it changes.
constexpr int pageHeight = 1422;

// A page refers to a region by its index in the table below, so inserting or reordering rows means
// renumbering the pages' regionsShown.
struct Region
{
    const char* name;
    float x, y, width, height; // proportions of the page
};

/** The regions of the main window, as its layout places them. */
const Region regions[] = {
    { "Menu", 0.0476f, 0.0f, 0.6567f, 0.0343f },
    { "Top bar: tempo, R, screens, sample path", 0.0076f, 0.0343f, 0.9867f, 0.0543f },
    { "Loop view / Browser", 0.0057f, 0.0857f, 0.9905f, 0.72f },
    { "Loop information", 0.0076f, 0.7729f, 0.9867f, 0.0271f },
    { "Keys and key assignment", 0.0057f, 0.8071f, 0.9905f, 0.1929f },
};

// Turns proportions into pixels. The keys, for example, start at 0.8071 * 1422, about 1148, and
// are 0.1929 * 1422, about 274, high, which ends them at the bottom edge of the page.
juce::Rectangle<float> placeOf (const Region& region)
{
    return { region.x * pageWidth, region.y * pageHeight, region.width * pageWidth, region.height * pageHeight };
}

// drawPage insets title and text within this rectangle: an 880 by 300 box leaves 820 by 252
// pixels, of which the text gets the lower 182.
struct Explanation
{
    float x, y, width, height; // pixels of the page
    const char* title;
    const char* text;
};

// A page has no number of its own: its place in the pages table gives both the file name and the
// number shown in the navigation.
struct Page
{
    std::vector<int> regionsShown; // indexes into regions
    std::vector<Explanation> boxes;
};

// The first row becomes tutorial1.png. The total of seven is also written out in drawNavigation's
// label, so adding or removing a page means changing it there too.
const Page pages[] = {
    { { 2, 4 },
      { { 90, 260, 880, 300, "Two screens, one keyboard",
          "The large area shows either the loop view of the key being edited or the browser of your "
          "library. Drag sideways on it, or use the screen buttons of the top bar, to switch between them." },
        { 90, 820, 880, 260, "The keyboard",
          "Six octaves of keys, C1 to B6. Each key holds one loop. MIDI notes of the host start and stop "
          "the loops of their keys; the key you click is the one the loop view edits." } } },
    { { 2 },
      { { 90, 240, 880, 320, "The browser",
          "Folders of the installed soundbanks and your own userbanks, column by column. Choose a folder to "
          "open the next column." },
        { 90, 620, 880, 380, "Filters",
          "Narrow the library by tempo, key, genre, instrument, soundbank, sample type, tags, rating and "
          "text. Every filter works together with the others; clear one to see more again." } } },
    { { 2, 4 },
      { { 90, 260, 880, 300, "Prelisten",
          "Press play below the columns, or the play icon at the right end of a sample's row: the "
          "selected sample plays, and so does every sample you select after it, until you stop. "
          "With Sync on it plays at the master tempo." },
        { 90, 640, 880, 340, "Drag to a key",
          "Drag a sample from the browser onto a key of the keyboard. The key takes the loop, prepares it "
          "for the master tempo and plays it from the next note on." } } },
    { { 4 },
      { { 90, 300, 880, 300, "Click, drag, menu",
          "Click a key to play its loop and edit it; Alt-click or a middle click opens it in the loop "
          "view. Ctrl-click adds a key to the selection or takes it out, Shift-click adds the loaded keys "
          "in between. Drag a key with Alt held or the middle button onto another: the key area's "
          "mapping copies or moves the loops, spreads the loop transposed over an octave either side, or "
          "puts its slices on keys of their own." },
        { 90, 680, 880, 320, "The key menu",
          "A right click opens the key menu: clear keys, export their samples, give them a colour tag and "
          "find their sample in the browser." } } },
    { { 2, 3 },
      { { 90, 260, 880, 360, "The loop view",
          "The loop as a circle: its slices, the loop range between the two markers and the play position. "
          "Drag the markers to change the range; the snap setting holds them on the slice grid." },
        { 90, 700, 880, 300, "Loop information",
          "While the pointer rests on a key, the line below the loop view shows the key's name and its "
          "sample: the soundbank, then the last folder and the file." } } },
    { { 2 },
      { { 90, 260, 880, 340, "Tabs",
          "The tabs of the loop view open the editors of the loop: gain, pan, pitch, formant, filter, "
          "reverse, time and envelope." },
        { 90, 660, 880, 340, "Editors",
          "Each editor sets its value per slice, or for the whole loop on its XY pad. Changes apply to "
          "every selected key." } } },
    { { 1, 0 },
      { { 90, 260, 880, 340, "Tempo and R",
          "The top bar shows the output tempo. R renders every loop at that tempo, so the loops follow "
          "a new master tempo without stretching in real time." },
        { 90, 660, 880, 340, "Export and undo",
          "Export the original or the modified samples of selected keys from the key menu. Undo and redo "
          "take back every change of keys and loops." } } },
};

void drawArrow (juce::Graphics& g, juce::Rectangle<float> zone, bool pointsRight)
{
    // A margin of a fifth on each side leaves the triangle 60 percent of the zone: 51.6 by 36
    // pixels in a zone of 86 by 60.
    const auto box = zone.reduced (zone.getWidth() * 0.2f, zone.getHeight() * 0.2f);
    juce::Path arrow;
    if (pointsRight)
        arrow.addTriangle (box.getX(), box.getY(), box.getRight(), box.getCentreY(), box.getX(), box.getBottom());
    else
        arrow.addTriangle (box.getRight(), box.getY(), box.getX(), box.getCentreY(), box.getRight(), box.getBottom());
    g.fillPath (arrow);
}

void drawNavigation (juce::Graphics& g, const Fonts& fonts, int pageIndex)
{
    const juce::Rectangle<float> previous (778.0f, 1.0f, 86.0f, 60.0f), next (895.0f, 1.0f, 86.0f, 60.0f),
        close (1002.0f, 1.0f, 59.0f, 60.0f);

    g.setColour (Palette::highlightColour);
    drawArrow (g, previous, false);
    drawArrow (g, next, true);
    // Both diagonals of the reduced close zone, 27 by 28 pixels, form the cross.
    const auto cross = close.reduced (16.0f);
    g.drawLine ({ cross.getTopLeft(), cross.getBottomRight() }, 5.0f);
    g.drawLine ({ cross.getTopRight(), cross.getBottomLeft() }, 5.0f);

    g.setColour (juce::Colours::white);
    g.setFont (fonts.strong (17.0f));
    // The label's rectangle fills the gap between the two arrow zones and overlaps each by 3
    // pixels; the arrows' margins of 17.2 pixels keep them clear of it.
    g.drawText (juce::String (pageIndex + 1) + " / 7", juce::Rectangle<float> (861.0f, 1.0f, 37.0f, 60.0f),
                juce::Justification::centred, false);
}

// Paints from back to front: the regions, then the boxes over them, then the navigation. pageIndex
// counts from 0 and must be a valid index into pages, since it is not checked.
juce::Image drawPage (const Fonts& fonts, int pageIndex)
{
    const auto& page = pages[pageIndex];
    juce::Image picture (juce::Image::RGB, pageWidth, pageHeight, true, juce::SoftwareImageType());
    juce::Graphics g (picture);
    g.fillAll (Palette::backgroundColour);

    // The table's order matters here: the loop information lies inside the loop view (0.7729 to
    // 0.8 within 0.0857 to 0.8057), so it has to be filled after it or it would be covered.
    for (int i = 0; i < (int) std::size (regions); ++i)
    {
        // A border is drawn half to either side of its edge, so the inset of 2 pixels keeps even
        // the 4-pixel border of a shown region within its place.
        const auto place = placeOf (regions[i]).reduced (2.0f);
        const bool shown = std::find (page.regionsShown.begin(), page.regionsShown.end(), i) != page.regionsShown.end();
        g.setColour (Palette::panelColour);
        g.fillRoundedRectangle (place, 6.0f);
        g.setColour (shown ? Palette::highlightColour : Palette::greyColour.withAlpha (0.4f));
        g.drawRoundedRectangle (place, 6.0f, shown ? 4.0f : 1.5f);
        g.setFont (fonts.plain (22.0f));
        g.drawFittedText (regions[i].name, place.reduced (10.0f, 2.0f).toNearestInt(), juce::Justification::topLeft, 1);
    }

    for (const auto& box : page.boxes)
    {
        const juce::Rectangle<float> place (box.x, box.y, box.width, box.height);
        // Slightly transparent, so the outlines of the regions still show faintly through the box.
        g.setColour (juce::Colours::black.withAlpha (0.85f));
        g.fillRoundedRectangle (place, 10.0f);
        g.setColour (Palette::highlightColour);
        g.drawRoundedRectangle (place, 10.0f, 3.0f);
        const auto inner = place.reduced (30.0f, 24.0f).toNearestInt();
        g.setFont (fonts.strong (40.0f));
        g.drawFittedText (box.title, inner.withHeight (50), juce::Justification::topLeft, 1);
        g.setColour (juce::Colours::white);
        g.setFont (fonts.plain (30.0f));
        // The text starts 70 pixels down, 20 below the title's 50-pixel strip. It is wrapped to at
        // most eight lines and squeezed if it still does not fit, so long texts need a taller box.
        g.drawFittedText (box.text, inner.withTrimmedTop (70), juce::Justification::topLeft, 8);
    }

    drawNavigation (g, fonts, pageIndex);
    return picture;
}

// File names count from 1 while the index counts from 0. As with the button images, the first
// failure ends the run of pages.
bool writeTutorialPages (const Fonts& fonts, const juce::File& folder)
{
    for (int i = 0; i < (int) std::size (pages); ++i)
        if (! writePng (drawPage (fonts, i), folder.getChildFile ("tutorial" + juce::String (i + 1) + ".png")))
            return false;
    return true;
}
} // namespace

// Exit codes: 0 when everything is written, 1 when a font cannot be loaded or a file cannot be
// written, 2 for a wrong number of arguments.
int main (int argc, char* argv[])
{
    if (argc != 4)
    {
        std::cerr << "usage: vendril_make_artwork <regular font file> <bold font file> <output folder>\n";
        return 2;
    }

    // Declared before the fonts, so that JUCE is running when they are made and is shut down only
    // after they are destroyed.
    const juce::ScopedJuceInitialiser_GUI juce;
    // getChildFile resolves a relative argument against the working directory and takes an
    // absolute path as it is.
    const auto cwd = juce::File::getCurrentWorkingDirectory();
    const Fonts fonts { loadFont (cwd.getChildFile (argv[1])), loadFont (cwd.getChildFile (argv[2])) };
    const auto folder = cwd.getChildFile (argv[3]);

    if (fonts.regular == nullptr || fonts.bold == nullptr)
    {
        std::cerr << "cannot load the fonts\n";
        return 1;
    }
    // The order counts: the folder has to exist before the images are written. A folder that is
    // already there is no failure.
    if (! folder.createDirectory() || ! writeButtonImages (folder) || ! writeTutorialPages (fonts, folder))
    {
        std::cerr << "cannot write into " << folder.getFullPathName() << "\n";
        return 1;
    }
    return 0;
}
