#pragma once

#include <cstddef>

/** Capacities and fixed figures of the parameter framework, in one place. */
namespace hrbControllableLib::limits
{
/** Slots of each parameter type's change queue; one stays free, so 65535 changes can wait. */
constexpr int changeQueueCapacity = 65536;

/** Period of the timer that delivers queued changes on the message thread. */
constexpr int asyncUpdatePeriodMilliseconds = 20;

/** Two double values match the same choice when they differ by less than this. */
constexpr double doubleChoiceTolerance = 1e-7;

/** Objects whose last release is handed to the message thread that can wait at once. */
constexpr int deferredReleaseCapacity = 65536;

/** Most attributes one element of a document read from outside may have; the product's documents
    use at most three. */
constexpr int maxXmlAttributesPerElement = 64;

/** Most different attribute names one document read from outside may use. JUCE keeps every
    attribute name in a process-wide pool for as long as the process runs, and that pool grows
    by insertion into a sorted array, so many new names would cost memory and quadratic time. */
constexpr int maxXmlAttributeNames = 256;

/** Largest state document (a host's state blob, a userbank file or row) that is read: a state of
    72 loops is about 1 MB, so sixteen times that is never a real one. */
constexpr size_t maxStateXmlBytes = 16 * 1024 * 1024;

/** Deepest nesting of a state document: "state", "c", "p", "v" and its text, with room to spare. */
constexpr int maxStateXmlDepth = 16;

/** Longest text a restored string value or list entry may hold, in characters; file paths, the
    longest texts of a state, stay far below it. */
constexpr int maxRestoredTextLength = 32768;

/** Most entries a restored value list may hold; the longest list of a state (a loop's slices)
    stays far below it. */
constexpr int maxRestoredListEntries = 65536;
} // namespace hrbControllableLib::limits
