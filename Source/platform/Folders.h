#pragma once

#include <juce_core/juce_core.h>

namespace platform
{
/** The operating system's shared data folders. Tests point them at folders of their own. */
struct Folders
{
    /** The user's roaming application-data folder; may not exist yet. */
    static juce::File getRoamingAppData();

    /** The folder shared by all users of the machine; may not exist yet. */
    static juce::File getAllUsersData();

    /** The user's documents folder, where content the user keeps goes by default; may not
        exist yet. */
    static juce::File getUserDocuments();

    /** While alive, the folders answer the given locations instead of the system's. The
        documents folder, unless given, is "Documents" beside the roaming folder: a test that
        only moves the data folders never reaches the user's own documents. */
    class ScopedOverride
    {
    public:
        ScopedOverride (const juce::File& roamingAppData, const juce::File& allUsersData,
                        const juce::File& userDocuments = {});
        ~ScopedOverride();

        ScopedOverride (const ScopedOverride&) = delete;
        ScopedOverride& operator= (const ScopedOverride&) = delete;

    private:
        juce::File previousRoaming, previousAllUsers, previousDocuments;
    };
};
} // namespace platform
