#pragma once

#include <juce_core/juce_core.h>

#include <vector>

namespace analysis
{
struct LibrarySample;
}

namespace model
{
class Map;
class Sample;

/** A sample on its way to a pad: where it comes from, how it shows and what is known of its sound. */
struct PadSample
{
    juce::String libraryUuid;
    int sampleIndex = -1;
    juce::String path;
    juce::String colour;
    juce::String category;
    /** What the similar-samples search compares; empty when the sample's map holds it or nothing is known. */
    std::vector<double> features;
};

/** Every way a sample reaches a pad or moves between pads, under one rule: a pad's sample
    fields (source, path, quality, colour, category, features) are written together, in one
    undo step, and under the pad's own sender token so that every view of the pad hears them,
    the view that asked included; a cloud sample plays its preview until its full-quality file
    is fetched; a map sample's features stay in its map, any other sample keeps those it was
    analysed with; the sound controls go back to their defaults unless the pad locks them.

    An operation opens its own undo step unless one is open already, in which case its writes
    become part of that one. Message thread only. */
class PadAssignment
{
public:
    /** The source of a sample that belongs to no map. */
    static constexpr const char* externalLibraryId = "EXTERNAL";
    static constexpr int externalSampleIndex = 1000000;
    static constexpr const char* externalColourText = "ff65b5d2";

    /** What becomes of the pad's gain. */
    enum class Gain
    {
        reset,
        keep,
        categoryDefault
    };

    struct Options
    {
        Gain gain = Gain::reset;
        /** Asks the pad's engine to play the sample once it is loaded. */
        bool audition = false;
    };

    /** Whether the pad holds a sample at all: a cleared pad has neither a source index nor a
        file, while a kit stored with file paths alone has a file and no index. */
    static bool holdsSample (const Sample& pad);

    /** The point of the map that the pad holds: its index when the map holds the pad's sample
        (Map::containsSample) and the index names one of its points, else -1. An index is a
        place in the map it came from, so the same number from another map is never this map's. */
    static int pointOnMap (const Sample& pad, const Map& map);

    /** Whether the pad holds exactly that point of the map. */
    static bool holdsPoint (const Sample& pad, const Map& map, int pointIndex);

    /** A cloud sample is one its path says must be downloaded; every other path is local. */
    static bool isCloudSample (const juce::String& path);

    /** A pad whose cloud sample still plays its preview, its full-quality file not fetched yet. */
    static bool isPlayingPreview (const Sample& pad);

    static PadSample fromMap (const Map& map, const analysis::LibrarySample& record, int mapSampleIndex);
    static PadSample fromAnalysedFile (const juce::String& path, const analysis::LibrarySample& analysed);
    static PadSample fromBrowser (const juce::String& path, const juce::String& category, const juce::String& colour);

    static void assign (Sample& pad, const PadSample& sample, Options options);

    /** Analyses an audio file the way a pad needs it; empty when it can go on a pad, else the reason. */
    static juce::String analyseFile (const juce::String& path, analysis::LibrarySample& record);

    /** Puts an analysed audio file on the pad, with the category's default gain when autoGain
        is on and the pad belongs to a kit. Empty on success; else the reason, and the pad is
        left as it was. */
    static juce::String assignFile (const juce::String& path, Sample& pad, bool autoGain,
                                    const analysis::LibrarySample& analysed);

    /** The target takes the source's sample and sound; its play states (mute, solo, loading,
        auditioning) stay, since they belong to the pad rather than to its sound. */
    static void copyPad (const Sample& source, Sample& target);

    /** The two pads exchange everything they hold. */
    static void swapPads (Sample& first, Sample& second);

    /** Takes back the sample the pad held before others were tried on it (see Sample::restoreFrom). */
    static void restore (Sample& pad, const Sample& backup);

    /** Points the pad at the place its missing file was found: the sound is the same, so its
        source, colour, category, sound and features stay. */
    static void relocate (Sample& pad, const juce::String& path);

    /** Gives the pad the features of the sound it plays, under undo like its other fields; the
        change joins the step the caller's other writes go into. */
    static void setFeatures (Sample& pad, const std::vector<double>& features);
};
} // namespace model
