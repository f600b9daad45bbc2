#include "core/storage/ListFiles.h"

#include <gtest/gtest.h>

#include "core/engine/WordLists.h"

#include <fstream>
#include <iterator>

#include "TestUtil.h"
#include "core/engine/EngineState.h"
#include "core/storage/Archive.h"

#if defined(__linux__)
#include <signal.h>
#include <sys/resource.h>
#include <sys/wait.h>
#include <unistd.h>
#endif

using namespace velkarn;
using velkarn::test::Hex;
using velkarn::test::TempDir;

namespace {

std::string ReadFile(const std::filesystem::path& p) {
    std::ifstream in(p, std::ios::binary);
    return {std::istreambuf_iterator<char>(in), {}};
}

void WriteFile(const std::filesystem::path& p, const std::string& bytes) {
    std::ofstream out(p, std::ios::binary | std::ios::trunc);
    out << bytes;
}

size_t CountFiles(const std::filesystem::path& dir) {
    return static_cast<size_t>(std::distance(std::filesystem::directory_iterator(dir), {}));
}

}  // namespace

TEST(ListsFile, SavesInputThenOutputAndRestoresThem) {
    TempDir dir;
    const auto path = dir / kListsFileName;
    CSerStringArray input(false), output(true);
    input.AddName("Twice.com");
    input.AddName("twice.com");
    output.AddName("twice.com");
    ASSERT_TRUE(SaveListsFile(path, input, output));

    CSerStringArray in2(false), out2(true);
    in2.AddName("old.com");
    const LoadResult r = LoadListsFile(path, in2, out2);
    EXPECT_TRUE(r.opened);
    EXPECT_TRUE(r.messages.empty());
    ASSERT_EQ(in2.GetSize(), 2u);  // both copies come back
    EXPECT_EQ(in2.GetItem(1), "twice.com");
    ASSERT_EQ(out2.GetSize(), 1u);
    EXPECT_EQ(CountFiles(dir.path()), 1u);  // no temporary file left behind
}

TEST(ListsFile, MissingFileLeavesTheListsAlone) {
    TempDir dir;
    WordLists words;
    words.m_startWords.AddName("keep");
    const LoadResult r = LoadWordLists(dir / kWordListsFileName, words);
    EXPECT_FALSE(r.opened);
    EXPECT_EQ(words.m_startWords.GetItem(0), "keep");
}

TEST(WordListsFile, OrderIsStartEndAnyAndEmptyListsTake24Bytes) {
    TempDir dir;
    const auto path = dir / kWordListsFileName;
    CSerStringArray start, end, any;
    ASSERT_TRUE(SaveWordLists(path, WordLists{start, end, any}));
    EXPECT_EQ(Hex(ReadFile(path)),
              "00 00 00 00 FF FF FF FF 00 00 00 00 FF FF FF FF 00 00 00 00 FF FF FF FF");

    start.AddName("alpha");
    end.AddName("beta");
    any.AddName("gamma");
    any.AddName("GAMMA");  // refused: word lists hold no duplicates
    ASSERT_TRUE(SaveWordLists(path, WordLists{start, end, any}));
    WordLists w2;
    CSerStringArray &s2 = w2.m_startWords, &e2 = w2.m_endWords, &a2 = w2.m_anyWords;
    LoadWordLists(path, w2);
    EXPECT_EQ(s2.GetItem(0), "alpha");
    EXPECT_EQ(e2.GetItem(0), "beta");
    EXPECT_EQ(a2.GetItem(0), "gamma");
    EXPECT_EQ(a2.GetSize(), 1u);
}

TEST(WordListsFile, CutInsideTheFirstListReportsThreeTimes) {
    TempDir dir;
    const auto path = dir / kWordListsFileName;
    CSerStringArray start, end, any;
    for (const char* w : {"one", "two", "three"})
        start.AddName(w);
    end.AddName("beta");
    ASSERT_TRUE(SaveWordLists(path, WordLists{start, end, any}));
    const std::string whole = ReadFile(path);
    // Keep the header and "one" and half of "two".
    WriteFile(path, whole.substr(0, 8 + 4 + 2));

    WordLists w2;
    CSerStringArray &s2 = w2.m_startWords, &e2 = w2.m_endWords, &a2 = w2.m_anyWords;
    e2.AddName("stale");
    a2.AddName("stale");
    const LoadResult r = LoadWordLists(path, w2);
    EXPECT_EQ(r.messages, std::vector<std::string>(3, std::string(kEndOfDataMessage)));
    ASSERT_EQ(s2.GetSize(), 1u);
    EXPECT_EQ(s2.GetItem(0), "one");
    EXPECT_EQ(e2.GetSize(), 0u);
    EXPECT_EQ(a2.GetSize(), 0u);
}

TEST(ListsFile, ReadOnlyFileIsNotReplaced) {
    TempDir dir;
    const auto path = dir / kListsFileName;
    WriteFile(path, "old");
    std::filesystem::permissions(path, std::filesystem::perms::owner_read);
    CSerStringArray input(false), output;
    input.AddName("a.com");
    EXPECT_FALSE(SaveListsFile(path, input, output));
    EXPECT_EQ(ReadFile(path), "old");
    std::filesystem::permissions(path, std::filesystem::perms::owner_all);
}

TEST(ListsFile, UnwritableFolderSavesNothing) {
    CSerStringArray input(false), output;
    input.AddName("a.com");
    EXPECT_FALSE(SaveListsFile("/nonexistent-folder/velkarn.dta", input, output));
}

#if defined(__linux__)
// A save that fails part way (here: the file size limit is reached) must leave
// the previous file whole and no temporary file behind.
TEST(ListsFile, FailedSaveLeavesThePreviousFileIntact) {
    TempDir dir;
    const auto path = dir / kListsFileName;
    CSerStringArray input(false), output;
    input.AddName("previous.com");
    ASSERT_TRUE(SaveListsFile(path, input, output));
    const std::string before = ReadFile(path);

    for (int i = 0; i < 100000; ++i)
        input.AddName("name" + std::to_string(i) + ".example.com");

    const pid_t pid = fork();
    ASSERT_GE(pid, 0);
    if (pid == 0) {
        signal(SIGXFSZ, SIG_IGN);
        rlimit lim{20000, 20000};
        setrlimit(RLIMIT_FSIZE, &lim);
        int code = 3;
        try {
            code = SaveListsFile(path, input, output) ? 1 : 2;
        } catch (const ArchiveError&) {
            code = 0;
        }
        _exit(code);
    }
    int status = 0;
    waitpid(pid, &status, 0);
    ASSERT_TRUE(WIFEXITED(status));
    EXPECT_EQ(WEXITSTATUS(status), 0) << "the failed save must be reported as an error";
    EXPECT_EQ(ReadFile(path), before);
    EXPECT_EQ(CountFiles(dir.path()), 1u);
}
#endif

TEST(ListsFile, EngineSaveHoldsTheLockPerList) {
    TempDir dir;
    EngineState engine;
    engine.m_input.AddName("in.com");
    engine.m_output.AddName("out.com");
    ASSERT_TRUE(SaveListsFile(dir / kListsFileName, engine));
    // The lock is free again afterwards.
    EXPECT_TRUE(engine.m_lock.try_lock());
    engine.m_lock.unlock();
    CSerStringArray in(false), out;
    LoadListsFile(dir / kListsFileName, in, out);
    EXPECT_EQ(in.GetItem(0), "in.com");
    EXPECT_EQ(out.GetItem(0), "out.com");
}

TEST(WordListsFile, ExcludeWordsAreAFourthRecordOnlyWhenThereAreAny) {
    TempDir dir;
    const auto path = dir / kWordListsFileName;
    WordLists words;
    words.m_startWords.AddName("alpha");
    words.m_excludeWords.AddName("bad");
    words.m_excludeWords.AddName("BAD");  // refused: no duplicates
    words.m_excludeWords.AddName("worse");
    ASSERT_TRUE(SaveWordLists(path, words));
    const std::string four = ReadFile(path);

    // Read back whole.
    WordLists back;
    LoadResult r = LoadWordLists(path, back);
    EXPECT_TRUE(r.messages.empty());
    EXPECT_EQ(back.m_startWords.GetItem(0), "alpha");
    ASSERT_EQ(back.m_excludeWords.GetSize(), 2u);
    EXPECT_EQ(back.m_excludeWords.GetItem(0), "bad");
    EXPECT_EQ(back.m_excludeWords.GetItem(1), "worse");

    // A reader of three records finds its three lists as before.
    CSerStringArray s3(true), e3(true), a3(true);
    r = LoadListRecords(path, {&s3, &e3, &a3});
    EXPECT_TRUE(r.messages.empty());
    EXPECT_EQ(s3.GetItem(0), "alpha");
    EXPECT_EQ(e3.GetSize() + a3.GetSize(), 0u);

    // Without exclude words the file is the three records of before, and a
    // file of three records loads with none, without a message.
    WordLists none;
    ASSERT_TRUE(SaveWordLists(path, none));
    EXPECT_EQ(Hex(ReadFile(path)),
              "00 00 00 00 FF FF FF FF 00 00 00 00 FF FF FF FF 00 00 00 00 FF FF FF FF");
    r = LoadWordLists(path, back);
    EXPECT_TRUE(r.messages.empty());
    EXPECT_EQ(back.m_startWords.GetSize(), 0u);
    EXPECT_EQ(back.m_excludeWords.GetSize(), 0u);  // the stale words are gone

    // A fourth record cut short is damage like any other.
    WriteFile(path, four.substr(0, four.size() - 2));
    WordLists cut;
    r = LoadWordLists(path, cut);
    EXPECT_EQ(r.messages, std::vector<std::string>(1, std::string(kEndOfDataMessage)));
    EXPECT_EQ(cut.m_startWords.GetItem(0), "alpha");
    EXPECT_EQ(cut.m_excludeWords.GetSize(), 1u);
}
