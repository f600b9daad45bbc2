/*
 * Checks that reading reference files on several threads gives the same names, warnings and errors
 * as on one, and that a set split into shards behaves as one set. Lines builds a large body of
 * names with repeats in another spelling, the cases wrap it in different file forms, LoadOn reads
 * a file with a given thread count, and ExpectNames checks the resulting set. The last test makes
 * thread starts fail through a fault setting that outlives the load and has to be cleared
 * afterwards.
 */
#include <gtest/gtest.h>

#include <fstream>
#include <string>
#include <vector>

#include "GzipUtil.h"
#include "TestUtil.h"
#include "core/base/FaultInjection.h"
#include "core/filters/FilterSettings.h"
#include "core/filters/ReferenceFiles.h"
#include "core/filters/ReferenceNames.h"
#include "core/input/ImportNames.h"
#include "core/storage/MemoryProfileStore.h"
#include "core/storage/Settings.h"

using namespace velkarn;

namespace {

// Limits wide enough that no generated name is rejected, so the size of the set depends on
// cleaning and repeats alone.
FilterSettings Wide() {
    MemoryProfileStore store;
    settings::Write(store, settings::kMinChars, "0");
    settings::Write(store, settings::kMaxChars, "200");
    settings::Write(store, settings::kIgnoreChars, "");
    return FilterSettings::Load(store);
}

// Binary mode keeps gzip bytes and line ends as given; opening truncates, so each case replaces
// the file of the one before.
void WriteFile(const std::filesystem::path& path, const std::string& bytes) {
    std::ofstream out(path, std::ios::binary);
    out << bytes;
}

// Enough names for many blocks on every thread: the cleaned form of each is
// "n<i>.com"; every third comes again later in other case and with "www.".
constexpr int kNames = 150000;

std::string Cleaned(int i) {
    return "n" + std::to_string(i) + ".com";
}

std::string Written(int i, bool again) {
    return again ? "WWW.N" + std::to_string(i) + ".Com" : "n" + std::to_string(i) + ".com";
}

template <typename F>
std::string Lines(F&& line) {
    std::string text;
    for (int i = 0; i < kNames; ++i) {
        text += line(Written(i, false));
        if (i % 3 == 0 && i > 2)
            text += line(Written(i - 3, true));
    }
    return text;
}

struct Load {
    ReferenceFiles::Result result;
    std::vector<std::string> warnings;
};

Load LoadOn(unsigned threads, const SeparatorSet& seps, const std::vector<std::string>& files) {
    Load load;
    ReferenceFiles reader(Wide(), seps);
    reader.SetThreads(threads);
    // The hook appends to load without a lock, so it relies on warnings being reported one at a
    // time.
    reader.SetWarningHook([&load](const std::string& w) { load.warnings.push_back(w); });
    load.result = reader.Load(files);
    return load;
}

// The set holds exactly the names n0.com .. n<count-1>.com and the extra
// ones: each of them is there, names beside them are not, and there are no others.
void ExpectNames(const ReferenceNames& set, int count, const std::vector<std::string>& extra = {}) {
    // The names looked up below are all different, so an equal size with every lookup found leaves
    // no room for others.
    EXPECT_EQ(set.Size(), static_cast<size_t>(count) + extra.size());
    for (const std::string& name : extra)
        EXPECT_TRUE(set.Contains(name)) << name;
    for (int i = 0; i < count; ++i) {
        ASSERT_TRUE(set.Contains(Cleaned(i))) << Cleaned(i);
        // Lookup does not fold case: N0.com is not found though n0.com is, so a name has to be
        // cleaned before it is looked up.
        ASSERT_FALSE(set.Contains("N" + std::to_string(i) + ".com"));
    }
    EXPECT_FALSE(set.Contains(Cleaned(count)));
    EXPECT_FALSE(set.Contains("www." + Cleaned(0)));
}

}  // namespace

// A set made of shards answers as one set, whether its names were added
// through it or straight into the shard their hash picks.
TEST(ReferenceNames, ShardedSetHoldsExactlyTheNamesAdded) {
    for (const unsigned bits : {0u, 1u, 5u}) {
        SCOPED_TRACE(bits);
        ReferenceNames set(bits);
        // Zero bits makes a plain set that reports 0 shards, not 1; 1 and 5 bits give 2 and 32.
        EXPECT_EQ(set.Shards(), bits ? 1u << bits : 0u);
        const std::string longName(40000, 'x');
        for (int i = 0; i < 20000; ++i) {
            const std::string name = Cleaned(i);
            const uint64_t hash = ReferenceNames::Hash(name);
            // With shards, odd-numbered names go straight into their shard and even ones through
            // the set. The second Add, through the set, must find both kinds, so both ways have to
            // pick the same shard.
            ReferenceNames& into = set.Shards() && i % 2 ? set.Shard(set.ShardOf(hash)) : set;
            EXPECT_TRUE(into.Add(name, hash));
            EXPECT_FALSE(set.Add(name));
        }
        EXPECT_TRUE(set.Add(longName));
        EXPECT_FALSE(set.Add(longName));
        EXPECT_TRUE(set.Contains(longName));
        EXPECT_FALSE(set.Contains(longName + "x"));
        EXPECT_EQ(set.Size(), 20001u);
        for (int i = 0; i < 20000; ++i)
            ASSERT_TRUE(set.Contains(Cleaned(i)));
        EXPECT_FALSE(set.Contains(Cleaned(20000)));
        EXPECT_GT(set.MemoryBytes(), 20000u * 8);
    }
}

// Loaded on several threads, every form gives the set, warnings and errors
// of one thread.
TEST(ReferenceFiles, SeveralThreadsGiveTheOneThreadSet) {
    test::TempDir dir;
    const std::string text = Lines([](const std::string& n) { return n + "\n"; });
    const std::string zone =
        "$ORIGIN com.\n$TTL 3600\n$INCLUDE other.zone\n" + Lines([](const std::string& n) {
            // Cuts off the four characters of ".com", which $ORIGIN com. puts back: n0 is read as
            // n0.com.
            return n.substr(0, n.size() - 4) + " IN NS ns1.host.net.\n";
        });
    const std::string hosts = Lines([](const std::string& n) { return "0.0.0.0 " + n + "\n"; });
    const std::string csv =
        "when,url\n" + Lines([](const std::string& n) { return "1,http://" + n + "/page\n"; });
    std::string broken = test::Gzip(text);
    // The first two thirds of the stream are intact and its end is gone, so the load must fail
    // even though the beginning can be read.
    broken.resize(broken.size() * 2 / 3);
    SeparatorSet column = SeparatorSet::FromSetting(" ,", true);
    column.SetColumn("url");
    const SeparatorSet lines = SeparatorSet::FromSetting(settings::kDefaultTokens);
    const struct {
        const char* label;
        std::string bytes;
        const SeparatorSet& seps;
        bool loads;
        std::vector<std::string> extra = {};  // in the set beside the n<i>.com
    } cases[] = {
        {"text, again in other case", text, lines, true},
        {"text, a name at a time (not all ASCII)",
         "CAF\xC3\x89.com\n" + text,
         lines,
         true,
         {"caf\xC3\xA9.com"}},
        {"zone", zone, lines, true},
        {"hosts", hosts, lines, true},
        {"CSV column", csv, column, true},
        {"gzip", test::Gzip(text), lines, true},
        {"damaged gzip", broken, lines, false},
    };
    for (const auto& c : cases) {
        SCOPED_TRACE(c.label);
        const std::string file = (dir / "list").string();
        WriteFile(file, c.bytes);
        const Load one = LoadOn(1, c.seps, {file});
        for (const unsigned threads : {2u, 5u}) {
            SCOPED_TRACE(threads);
            const Load many = LoadOn(threads, c.seps, {file});
            EXPECT_EQ(many.warnings, one.warnings);
            EXPECT_EQ(many.result.error, one.result.error);
            ASSERT_EQ(bool(many.result.names), c.loads);
            ASSERT_EQ(bool(one.result.names), c.loads) << one.result.error;
            if (!c.loads) {
                // Searching backwards from position 0 can match only at the start, so this tests a
                // prefix; the comparison with one thread covers the rest of the message.
                EXPECT_EQ(many.result.error.rfind("cannot read '" + file + "': ", 0), 0u)
                    << many.result.error;
                continue;
            }
            EXPECT_EQ(many.result.names->Size(), one.result.names->Size());
            ExpectNames(*many.result.names, kNames, c.extra);
        }
    }
}

// Where the system gives no thread, or fewer than asked, the load is done on
// those there are and gives the same set.
TEST(ReferenceFiles, ALoadWithoutItsThreadsStillGivesTheSet) {
    test::TempDir dir;
    const std::string file = (dir / "list").string();
    WriteFile(file, Lines([](const std::string& n) { return n + "\n"; }));
    const SeparatorSet seps = SeparatorSet::FromSetting(settings::kDefaultTokens);
    for (const int startsBefore : {0, 1, 2}) {
        SCOPED_TRACE(startsBefore);
        velkarn::testing::InjectFault(FaultSite::ThreadStart, startsBefore);
        const Load load = LoadOn(6, seps, {file});
        // Cleared before the assertions, because a failing ASSERT_TRUE leaves the test at once and
        // the fault would still be set for later loads.
        velkarn::testing::InjectFault(FaultSite::ThreadStart, -1);
        ASSERT_TRUE(load.result.names) << load.result.error;
        ExpectNames(*load.result.names, kNames);
    }
}
