#include "BuiltInMapSamples.h"

#if ! defined(QUARN_BUILT_IN_SAMPLES_FILE) || ! defined(QUARN_BUILT_IN_SAMPLES_SHA256)
 #error "the build names the built-in map's samples archive and its digest"
#endif

// The archive is tens of megabytes: the assembler takes it in as it stands, where an array
// written out as source would keep the compiler busy for minutes. The digest in the comment
// changes this file's text with the archive, so that no compiler cache hands out an object
// built from an older one.
asm (".section .rodata\n"
     ".balign 16\n"
     ".hidden quarnBuiltInMapSamplesStart\n"
     ".globl quarnBuiltInMapSamplesStart\n"
     "quarnBuiltInMapSamplesStart:\n"
     ".incbin \"" QUARN_BUILT_IN_SAMPLES_FILE "\"\n"
     ".hidden quarnBuiltInMapSamplesEnd\n"
     ".globl quarnBuiltInMapSamplesEnd\n"
     "quarnBuiltInMapSamplesEnd:\n"
     "# sha256 " QUARN_BUILT_IN_SAMPLES_SHA256 "\n"
     ".previous\n");

extern "C" const unsigned char quarnBuiltInMapSamplesStart[];
extern "C" const unsigned char quarnBuiltInMapSamplesEnd[];

namespace model
{
BuiltInMapSamplesArchive getBuiltInMapSamplesArchive() noexcept
{
    return { quarnBuiltInMapSamplesStart, static_cast<size_t> (quarnBuiltInMapSamplesEnd - quarnBuiltInMapSamplesStart) };
}
} // namespace model
