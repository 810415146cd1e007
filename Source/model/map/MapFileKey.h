#pragma once

#include <string>

namespace model
{
/** The key every map file is encrypted with. It is a build setting (QUARN_MAP_FILE_KEY);
    the text is put together only when a map file is opened or created, and is never
    logged or shown. */
struct MapFileKey
{
    /** The key in use: the build's, unless a test replaced it. */
    static std::string get();

    /** While alive, map files are opened and created with another key. */
    class ScopedOverride
    {
    public:
        explicit ScopedOverride (std::string key);
        ~ScopedOverride();

        ScopedOverride (const ScopedOverride&) = delete;
        ScopedOverride& operator= (const ScopedOverride&) = delete;

    private:
        std::string previous;
        bool hadPrevious;
    };
};
} // namespace model
