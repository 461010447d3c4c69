/*
 * Supplies the parts of the sample library that need no knowledge of its storage: walks over the
 * item tree by URL, opening a sample's audio and running long work as tasks. The tree walks start
 * at getRootItem and descend by whole URL segments, while createInputStream goes through the
 * soundbank list instead. Imports and delayed writes go to the current task runner, which calls
 * back with an error text.
 */
#include "library/database/VendrilSampleLibrary.h"

#include "library/archive/SoundbankArchive.h"

namespace
{
/** Whether prefix names url itself or a whole part of it: it equals url, it ends a scheme (as
    the root's "vendril:" does) or a "/" follows it in url. */
bool isUrlPrefix (const juce::String& prefix, const juce::String& url)
{
    if (! url.startsWith (prefix))
        return false;

    // The URL is at least as long as the prefix here. "vendril:Foo" is refused for
    // "vendril:Foobar/x", since the character at index 11 is "b", not "/".
    return url.length() == prefix.length() || prefix.endsWithChar (':') || url[prefix.length()] == '/';
}
} // namespace

VendrilSampleLibrary::VendrilSampleLibrary() : filterOptions (new LibraryFilterOptions())
{
    filterOptions->addChangeListener (this);
}

VendrilSampleLibrary::~VendrilSampleLibrary()
{
    // Should another holder keep the options alive, they would otherwise notify a destroyed
    // listener.
    filterOptions->removeChangeListener (this);
}

VendrilLibraryItem::Ptr VendrilSampleLibrary::findChildForUrl (VendrilLibraryItem::Array& children, const juce::String& url)
{
    for (auto* child : children)
        if (isUrlPrefix (child->getUrl(), url))
            return child;

    return nullptr;
}

VendrilLibraryItem::Ptr VendrilSampleLibrary::findItemByUrl (const juce::String& url)
{
    VendrilLibraryItem::Array top;
    top.add (getRootItem());

    // Follows only the first matching child at each level and never backtracks, so a later sibling
    // that also matches is not tried.
    for (auto item = findChildForUrl (top, url); item != nullptr; item = findChildForUrl (item->getChildren(), url))
        if (item->getUrl() == url)
            return item;

    return nullptr;
}

VendrilLibraryItem::Ptr VendrilSampleLibrary::findItemInTree (const juce::String& url)
{
    VendrilLibraryItem::Ptr item = getRootItem();

    for (;;)
    {
        VendrilLibraryItem::Ptr candidate;
        for (auto* child : item->getChildren())
        {
            // The first leaf ends the scan of this level; folders listed after it are not
            // considered.
            if (child->isLeaf())
                break;

            if (isUrlPrefix (child->getUrl(), url))
                candidate = child;
        }

        if (candidate == nullptr)
            return item;

        item = candidate;
    }
}

std::unique_ptr<juce::InputStream> VendrilSampleLibrary::createInputStream (const juce::String& url)
{
    // "vendril:Foo/kicks/a.wav" gives the title "Foo" and the path "kicks/a.wav"; without a "/"
    // the path is empty.
    const auto rest = url.fromFirstOccurrenceOf (":", false, false);
    const auto title = rest.upToFirstOccurrenceOf ("/", false, false);
    const auto path = url.fromFirstOccurrenceOf ("/", false, false);

    const auto soundbank = getSoundbankByTitle (title);
    if (soundbank == nullptr || ! soundbank->fileExists())
        return nullptr;

    const SoundbankArchive archive (juce::File (soundbank->getFullPathName()));
    const auto index = archive.indexOf (path);
    return index >= 0 ? archive.openEntry (index) : nullptr;
}

void VendrilSampleLibrary::addSoundbankWithProgress (const juce::File& archive, std::function<void (const juce::String&)> onDone)
{
    ProgressTask task;
    task.title = "Importing " + archive.getFileName() + "...";
    task.priority = juce::Thread::Priority::low;
    // Copies the file but holds a bare pointer to the library, which must therefore outlive the
    // task.
    task.work = [this, archive] (ProgressTaskControl& control) { return addSoundbank (archive, control.progress); };
    task.onComplete = std::move (onDone);
    taskRunner->runTask (std::move (task));
}

void VendrilSampleLibrary::runWrite (const juce::String& title, std::function<juce::String()> write,
                                     std::function<void (const juce::String&)> onDone)
{
    if (! isWriteLockHeld())
    {
        // On this path onDone is called before runWrite returns.
        onDone (write());
        return;
    }

    ProgressTask task;
    task.title = title;
    task.message = writeWaitingText;
    task.showsProgressBar = false;
    task.work = [this] (ProgressTaskControl&) { return waitForWriteLock(); };
    task.onComplete = [write = std::move (write), onDone = std::move (onDone)] (const juce::String& error) {
        // A failed wait skips the write altogether.
        onDone (error.isEmpty() ? write() : error);
    };
    taskRunner->runTask (std::move (task));
}
