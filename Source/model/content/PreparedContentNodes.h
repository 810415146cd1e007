#pragma once

#include "model/content/ContentObject.h"

#include <unordered_map>

namespace model
{
/** The nodes of a content folder's item files (kits, sequences, loops), made ahead of its scan.

    Reading an item file is almost all of a scan's time; the walk of the folders and the
    order of their nodes are cheap. Reading the files first tells how many there are, so that
    a build reports its progress by them, and lets several threads read them: each reads
    with a ContentItemReader of its own, which makes no model objects and so takes the
    framework's global string-pool lock only for the names of the stored trees. The scan,
    which still walks and decides everything one folder after another, takes each file's node
    and the handler that read it from here while a Scope is alive on its thread; a file it
    finds that was not read ahead is looked at and read then, as before. */
class PreparedContentNodes
{
public:
    /** Reads every visible item file below the folders (recursively) on several threads.
        Returns false when cancelled. Progress, called on this thread only, counts the files
        read so far against all of them. */
    bool prepare (const ContentTypeRegistry& registry, const juce::Array<juce::File>& folders,
                  const ScanShouldCancel& shouldCancel, const ScanProgress& progress);

    /** A node made ahead and the handler that made it. */
    struct Prepared
    {
        const ContentObject_Base* handler = nullptr;
        juce::ValueTree node;
    };

    /** What was made ahead for the file, removed from here; no handler when nothing was. */
    Prepared take (const juce::File& file);

    /** What a Scope on this thread has made ahead for the file (see take); no handler when
        there is no Scope or nothing was made for the file. */
    static Prepared takePrepared (const juce::File& file);

    /** Lends the prepared nodes to the scans that run on this thread while it lives. */
    class Scope
    {
    public:
        explicit Scope (PreparedContentNodes& nodes);
        ~Scope();

        Scope (const Scope&) = delete;
        Scope& operator= (const Scope&) = delete;

    private:
        PreparedContentNodes* previous;
    };

private:
    std::unordered_map<juce::String, Prepared> nodes;
};
} // namespace model
