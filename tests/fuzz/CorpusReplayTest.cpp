#include "FuzzEnvironment.h"
#include "FuzzTargets.h"

#include <gtest/gtest.h>

namespace
{
class CorpusReplay : public ::testing::TestWithParam<quarn_fuzz::Target>
{
public:
    static void TearDownTestSuite() { quarn_fuzz::Environment::shutdown(); }
};

// Every input the fuzzers ever found a fault with, and the seeds, go through their reader
// again: each must return, neither crashing nor hanging.
TEST_P (CorpusReplay, EveryInputIsReadWithoutFault)
{
    const auto folder = juce::File (QUARN_FUZZ_CORPUS_DIR).getChildFile (GetParam().name);
    ASSERT_TRUE (folder.isDirectory()) << folder.getFullPathName();

    auto inputs = folder.findChildFiles (juce::File::findFiles, false);
    inputs.sort();
    EXPECT_FALSE (inputs.isEmpty());

    for (const auto& input : inputs)
    {
        SCOPED_TRACE (input.getFileName().toStdString());
        juce::MemoryBlock bytes;
        ASSERT_TRUE (input.loadFileAsData (bytes));
        EXPECT_EQ (GetParam().run (static_cast<const std::uint8_t*> (bytes.getData()), bytes.getSize()), 0);
    }
}

INSTANTIATE_TEST_SUITE_P (Fuzz, CorpusReplay, ::testing::ValuesIn (quarn_fuzz::allTargets()),
                          [] (const auto& info) { return std::string (info.param.name); });
} // namespace
