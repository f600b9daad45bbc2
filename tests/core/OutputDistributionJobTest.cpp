/*
 * Runs OutputDistributionJob over an engine's output list and compares its figures with ones
 * computed directly on the test thread. The fixture writes a small suffix list and fills the
 * output list; each test starts its own job, which shares the engine and its lock with the test.
 * Take hands over the outcome and ends the pending state, while Cancel drops the run so that the
 * same job can start again.
 */
#include "core/workspace/OutputDistributionJob.h"

#include <gtest/gtest.h>

#include <chrono>
#include <fstream>
#include <string>
#include <thread>

#include "TestUtil.h"
#include "core/filters/PublicSuffixIndex.h"
#include "core/workspace/EngineState.h"

namespace velkarn::test {
namespace {

class OutputDistributionJobTest : public ::testing::Test {
protected:
    void SetUp() override {
        // The stream is a temporary, so the file is closed and complete at the end of this
        // statement, before a job reads it.
        std::ofstream(m_list, std::ios::binary)
            << "// ===BEGIN ICANN DOMAINS===\ncom\nnet\nuk\nco.uk\n// ===END ICANN DOMAINS===\n";
        // Several slices, so the job lets the lock go and takes it again.
        m_engine.WithList(ListId::Output, [](CSerStringArray& list) {
            // Two names in three end in .com; of the rest, odd numbers take .co.uk and even ones
            // nothing: name1.com, name3.co.uk, name6.
            for (size_t i = 0; i < 3 * OutputDistributionJob::kSlice + 17; ++i)
                list.AddName("name" + std::to_string(i) + (i % 3 ? ".com" : i % 2 ? ".co.uk" : ""));
        });
    }

    OutputDistribution Expected() {
        const auto suffixes = PublicSuffixIndex::LoadFile(m_list.string());
        return m_engine.WithList(ListId::Output, [&](const CSerStringArray& list) {
            return ComputeOutputDistribution(list, suffixes.get());
        });
    }

    // Gives up after 2000 waits of 5 ms, about ten seconds, and returns either way, so the caller
    // must still check Done.
    static void WaitUntilDone(const OutputDistributionJob& job) {
        for (int i = 0; i < 2000 && !job.Done(); ++i)
            std::this_thread::sleep_for(std::chrono::milliseconds(5));
    }

    TempDir m_dir;
    std::filesystem::path m_list = m_dir / "list.dat";
    EngineState m_engine;
};

TEST_F(OutputDistributionJobTest, CountsTheWholeListOffThisThread) {
    OutputDistributionJob job;
    EXPECT_FALSE(job.Take().has_value());  // nothing started
    ASSERT_TRUE(job.Start(m_engine, m_list.string()));
    EXPECT_TRUE(job.Pending());
    WaitUntilDone(job);
    ASSERT_TRUE(job.Done());
    EXPECT_TRUE(m_engine.LockIsFree());
    const auto outcome = job.Take();
    ASSERT_TRUE(outcome.has_value());
    ASSERT_TRUE(outcome->figures.has_value());
    const OutputDistribution want = Expected();
    EXPECT_EQ(outcome->figures->names, want.names);
    EXPECT_EQ(outcome->figures->byLength, want.byLength);
    EXPECT_EQ(outcome->figures->topExtensions, want.topExtensions);
    EXPECT_EQ(outcome->figures->withoutExtension, want.withoutExtension);
    // The fixture's names use only com and co.uk, and com has about two thirds of them, so it
    // stands first.
    ASSERT_EQ(want.topExtensions.size(), 2u);
    EXPECT_EQ(want.topExtensions[0].suffix, "com");
    EXPECT_FALSE(job.Pending());
}

// The window cancels before it changes the list: afterwards the job holds
// nothing, neither the lock nor figures of a list that is gone.
TEST_F(OutputDistributionJobTest, CancelStopsAndForgets) {
    OutputDistributionJob job;
    ASSERT_TRUE(job.Start(m_engine, m_list.string()));
    job.Cancel();
    EXPECT_FALSE(job.Pending());
    EXPECT_FALSE(job.Take().has_value());
    EXPECT_TRUE(m_engine.LockIsFree());
    m_engine.EmptyList(ListId::Output);

    // Started again, it counts the list as it is now.
    ASSERT_TRUE(job.Start(m_engine, m_list.string()));
    // No wait comes before this, so the test counts on Take to wait for the run to end.
    const auto outcome = job.Take();
    ASSERT_TRUE(outcome && outcome->figures);
    EXPECT_EQ(outcome->figures->names, 0u);
}

TEST_F(OutputDistributionJobTest, AListThatCannotBeLoadedLeavesTheLengthsAndSaysWhy) {
    OutputDistributionJob job;
    const std::string missing = (m_dir / "missing.dat").string();
    ASSERT_TRUE(job.Start(m_engine, missing));
    const auto outcome = job.Take();
    ASSERT_TRUE(outcome && outcome->figures);
    EXPECT_FALSE(outcome->figures->extensionsKnown);
    // Lengths need no suffix list, so they must equal those counted with the good one.
    EXPECT_EQ(outcome->figures->byLength, Expected().byLength);
    EXPECT_NE(outcome->figures->extensionsProblem.find(missing), std::string::npos)
        << outcome->figures->extensionsProblem;
}

}  // namespace
}  // namespace velkarn::test
