#pragma once

#include <cstddef>
#include <cstdint>
#include <vector>

/** One harness per reader of outside bytes. Each takes any bytes, feeds them to the reader the
    way the product does and must return without crashing, hanging or leaking. The same
    functions run under libFuzzer (-DQUARN_FUZZ=ON) and, in the regression test, over the
    committed corpus. */
namespace quarn_fuzz
{
using Harness = int (*) (const std::uint8_t* data, std::size_t size);

int hostState (const std::uint8_t* data, std::size_t size);
int sequenceData (const std::uint8_t* data, std::size_t size);
int midiImport (const std::uint8_t* data, std::size_t size);
int packFile (const std::uint8_t* data, std::size_t size);
int sampleCache (const std::uint8_t* data, std::size_t size);
int settings (const std::uint8_t* data, std::size_t size);
int drumKit (const std::uint8_t* data, std::size_t size);
int exportConfig (const std::uint8_t* data, std::size_t size);
int accountFile (const std::uint8_t* data, std::size_t size);
int sampleAnalysis (const std::uint8_t* data, std::size_t size);
int packSchema (const std::uint8_t* data, std::size_t size);
int mapRows (const std::uint8_t* data, std::size_t size);
int mapPages (const std::uint8_t* data, std::size_t size);
int loopFile (const std::uint8_t* data, std::size_t size);
int contentDatabase (const std::uint8_t* data, std::size_t size);
int contentTable (const std::uint8_t* data, std::size_t size);
int expansionInstaller (const std::uint8_t* data, std::size_t size);
int serverAnswer (const std::uint8_t* data, std::size_t size);
int helpContent (const std::uint8_t* data, std::size_t size);
int notificationsFile (const std::uint8_t* data, std::size_t size);
int tsneInput (const std::uint8_t* data, std::size_t size);
int analysisAudio (const std::uint8_t* data, std::size_t size);
int storeThumbnail (const std::uint8_t* data, std::size_t size);
int outsideImage (const std::uint8_t* data, std::size_t size);
int photoAnswer (const std::uint8_t* data, std::size_t size);
int padAudio (const std::uint8_t* data, std::size_t size);
int contentNames (const std::uint8_t* data, std::size_t size);
int installerNames (const std::uint8_t* data, std::size_t size);
int mapJournal (const std::uint8_t* data, std::size_t size);

struct Target
{
    const char* name;
    Harness run;
};

/** Every harness under the name its corpus folder and fuzz program carry. */
const std::vector<Target>& allTargets();
} // namespace quarn_fuzz
