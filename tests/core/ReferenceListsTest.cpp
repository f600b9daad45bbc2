#include <gtest/gtest.h>

#include <fstream>
#include <random>
#include <string>
#include <unordered_set>
#include <vector>

#include <sys/stat.h>

#include "EncodingUtil.h"
#include "GzipUtil.h"
#include "TestUtil.h"
#include "core/filters/FilterSettings.h"
#include "core/filters/ReferenceFiles.h"
#include "core/filters/ReferenceNames.h"
#include "core/input/ImportNames.h"
#include "core/input/NameReader.h"
#include "core/list/WordLists.h"
#include "core/run/FilterRun.h"
#include "core/storage/MemoryProfileStore.h"
#include "core/storage/Settings.h"

using namespace velkarn;

namespace {

// Bounds wide enough that only the list decides, unless a test sets them.
FilterSettings Wide(const std::string& maxChars = "200") {
    MemoryProfileStore store;
    settings::Write(store, settings::kMinChars, "0");
    settings::Write(store, settings::kMaxChars, maxChars);
    settings::Write(store, settings::kIgnoreChars, "");
    return FilterSettings::Load(store);
}

void WriteFile(const std::filesystem::path& path, const std::string& bytes) {
    std::ofstream out(path, std::ios::binary);
    out << bytes;
}

// Names near one another (a shared prefix, one byte apart, a length apart)
// and of every record size, against a standard set: every member is found,
// no other name is.
TEST(ReferenceNames, HoldsExactlyTheNamesAdded) {
    std::mt19937 rng(11);
    std::unordered_set<std::string> truth;
    ReferenceNames set;
    auto randomName = [&rng](size_t len) {
        std::string s(len, 'a');
        for (char& c : s)
            c = static_cast<char>('a' + rng() % 4);  // few letters: many near misses
        return s;
    };
    for (int i = 0; i < 60000; ++i) {
        // Mostly short names, some of two length bytes, a few longer than a record.
        const size_t len = i % 1000 == 0 ? 40000 + rng() % 100
                           : i % 50 == 0 ? 100 + rng() % 300
                                         : 1 + rng() % 12;
        const std::string name = randomName(len);
        EXPECT_EQ(set.Add(name), truth.insert(name).second) << name.size();
    }
    EXPECT_EQ(set.Size(), truth.size());
    for (const std::string& name : truth) {
        ASSERT_TRUE(set.Contains(name)) << name.size();
        std::string other = name;
        other.back() = 'z';
        EXPECT_FALSE(set.Contains(other));
        EXPECT_EQ(set.Contains(name + "a"), truth.count(name + "a") != 0);
    }
    for (int i = 0; i < 20000; ++i) {
        const std::string probe = randomName(1 + rng() % 12);
        EXPECT_EQ(set.Contains(probe), truth.count(probe) != 0) << probe;
    }
    EXPECT_FALSE(set.Add(""));
    EXPECT_FALSE(set.Contains(""));
}

// A reference file is read as an input and its names cleaned as input names:
// what the set then holds, file by file.
TEST(ReferenceFiles, ReadsEveryFormAndCleansTheNames) {
    test::TempDir dir;
    const std::string longName = std::string(NameReader::kChunkSize + 1000, 'q') + ".com";
    const struct {
        const char* label;
        std::string bytes;
        std::vector<std::string> in;   // cleaned names the set holds
        std::vector<std::string> out;  // names it does not
        std::string maxChars = "200";
    } cases[] = {
        {"empty", "", {}, {"a.com"}},
        {"mixed case and separators",
         "Shop.COM,Other.net;THIRD.org\r\n",
         {"shop.com", "other.net", "third.org"},
         {"Shop.COM"}},
        {"www. and http:// forms",
         "WWW.Shop.com http://www.example.com/ http://news.net/",
         {"shop.com", "example.com", "news.net"},
         {"www.shop.com", "http:example.com"}},
        {"gzip", test::Gzip("Zipped.com\nwww.Second.net\n"), {"zipped.com", "second.net"}, {}},
        {"UTF-8 with its mark", "\xEF\xBB\xBFMarked.com\n", {"marked.com"}, {}},
        {"UTF-16 with its mark",
         test::Utf16Le("Wide.com\nSecond.net"),
         {"wide.com", "second.net"},
         {}},
        {"zone",
         "$ORIGIN com.\n$TTL 3600\nshop IN NS ns1.host.net.\nWWW.Other 300 IN A 1.2.3.4\n",
         {"shop.com", "other.com"},
         {"ns1.host.net", "ns1.host.net.", "3600"}},
        {"no final line end", "first.com\nlast.net", {"first.com", "last.net"}, {"last.ne"}},
        {"a name longer than a read chunk",
         "a.com\n" + longName + "\nb.com",
         {"a.com", longName, "b.com"},
         {},
         "2000000"},
        {"too long for the length test: left out",
         "a.com\n" + longName + "\nb.com",
         {"a.com", "b.com"},
         {longName}},
    };
    // Not the default separators, which cut "http://www.a.com/" at ':' and '/'.
    const SeparatorSet seps = SeparatorSet::FromSetting(" ,;");
    for (const auto& c : cases) {
        SCOPED_TRACE(c.label);
        const auto path = dir / "list";
        WriteFile(path, c.bytes);
        const ReferenceFiles reader(Wide(c.maxChars), seps);
        const ReferenceFiles::Result r = reader.Load({path.string()});
        ASSERT_TRUE(r.names) << r.error;
        EXPECT_EQ(r.names->Size(), c.in.size());
        for (const std::string& name : c.in)
            EXPECT_TRUE(r.names->Contains(name)) << name.substr(0, 40);
        for (const std::string& name : c.out)
            EXPECT_FALSE(r.names->Contains(name)) << name.substr(0, 40);
    }
}

TEST(ReferenceFiles, SeveralFilesGiveTheUnion) {
    test::TempDir dir;
    WriteFile(dir / "a", "one.com two.com");
    WriteFile(dir / "b.gz", test::Gzip("TWO.com three.com"));
    const SeparatorSet seps = SeparatorSet::FromSetting(settings::kDefaultTokens);
    const ReferenceFiles::Result r =
        ReferenceFiles(Wide(), seps).Load({(dir / "a").string(), (dir / "b.gz").string()});
    ASSERT_TRUE(r.names) << r.error;
    EXPECT_EQ(r.names->Size(), 3u);
    EXPECT_TRUE(r.names->Contains("three.com"));
}

// A file that cannot be read whole gives no names at all, and an error that
// names it; so does a load stopped from its progress hook.
TEST(ReferenceFiles, AFileThatCannotBeReadGivesNoNamesAndNamesTheFile) {
    test::TempDir dir;
    WriteFile(dir / "good", "a.com\n");
    std::string broken = test::Gzip(std::string(200000, 'a') + ".com\n");
    broken.resize(broken.size() / 2);
    WriteFile(dir / "broken.gz", broken);
    const std::string missing = (dir / "missing").string();
    // Read by the window, which refuses a named pipe without waiting for a writer.
    const std::string fifo = (dir / "list.fifo").string();
    ASSERT_EQ(mkfifo(fifo.c_str(), 0600), 0);
    const SeparatorSet seps = SeparatorSet::FromSetting(settings::kDefaultTokens);
    const struct {
        std::string file;
        std::string start;  // of the error; a reason follows unless it is whole
        bool whole;
    } cases[] = {
        {fifo, "cannot read '" + fifo + "': not a regular file", true},
        {missing, "cannot read '" + missing + "': ", false},
        {dir.path().string(), "cannot read '" + dir.path().string() + "': is a directory", true},
        {(dir / "broken.gz").string(),
         "cannot read '" + (dir / "broken.gz").string() + "': ", false},
    };
    for (const auto& c : cases) {
        SCOPED_TRACE(c.file);
        const ReferenceFiles reader(Wide("300000"), seps);
        const ReferenceFiles::Result r = reader.Load({(dir / "good").string(), c.file});
        EXPECT_FALSE(r.names);
        EXPECT_FALSE(r.cancelled);
        EXPECT_EQ(r.error.substr(0, c.start.size()), c.start) << r.error;
        if (c.whole) {
            EXPECT_EQ(r.error, c.start);
        } else {
            EXPECT_GT(r.error.size(), c.start.size());
        }
        EXPECT_EQ(reader.CheckReadable({c.file}).empty(), c.file == cases[3].file);
    }

    ReferenceFiles stopped(Wide(), seps);
    stopped.SetProgressHook([](const std::string&, uint64_t, uint64_t, uint64_t) { return false; });
    const ReferenceFiles::Result r = stopped.Load({(dir / "good").string()});
    EXPECT_FALSE(r.names);
    EXPECT_TRUE(r.cancelled);
}

// The lists judge the name as the tests see it: cleaned, in its chosen
// international form, before the rewriting; the reject list before the keep list.
TEST(ReferenceLists, RejectAndKeepJudgeTheCleanedName) {
    auto setOf = [](std::initializer_list<const char*> names) {
        auto set = std::make_shared<ReferenceNames>();
        for (const char* n : names)
            set->Add(n);
        return std::shared_ptr<const ReferenceNames>(set);
    };
    const auto reject = setOf({"shop.com", "both.com"});
    const auto keep = setOf({"kept.com", "both.com", "xn--mnchen-3ya.de"});
    using V = FilterVerdict;
    const struct {
        std::string input;
        bool withReject;
        bool withKeep;
        V verdict;
        bool stripTld = false;
        int idn = 0;
        std::string output = {};
    } cases[] = {
        {"WWW.SHOP.com", true, false, V::RejectList},
        {"http://shop.com/", true, false, V::RejectList},
        {"shop.co", true, false, V::Passed, false, 0, "shop.co"},
        {"kept.com", false, true, V::Passed, true, 0, "kept"},
        {"other.com", false, true, V::KeepList},
        {"both.com", true, true, V::RejectList},
        {"kept.com", true, true, V::Passed, false, 0, "kept.com"},
        {"MÜNCHEN.de", false, true, V::KeepList},
        {"münchen.de", false, true, V::Passed, false, 1, "xn--mnchen-3ya.de"},
        {"shop.com", false, false, V::Passed, false, 0, "shop.com"},
    };
    for (const auto& c : cases) {
        SCOPED_TRACE(c.input);
        FilterSettings s = Wide();
        s.m_bStripTld = c.stripTld;
        s.m_nIdnForm = c.idn;
        if (c.withReject)
            s.m_rejectNames = reject;
        if (c.withKeep)
            s.m_keepNames = keep;
        std::string name = c.input;
        EXPECT_EQ(VerdictName(ProcessName(s, WordLists{}, name)), VerdictName(c.verdict));
        if (c.verdict == V::Passed) {
            EXPECT_EQ(name, c.output);
        }
    }
}

}  // namespace
