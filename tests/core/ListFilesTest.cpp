#include "core/list/ListFiles.h"

#include <gtest/gtest.h>

#include <algorithm>
#include <cerrno>
#include <cstring>
#include <fstream>
#include <iterator>

#include "TestUtil.h"
#include "core/list/WordLists.h"
#include "core/storage/Archive.h"
#include "core/workspace/EngineState.h"

#if defined(__linux__)
#include <dlfcn.h>
#include <fcntl.h>
#include <signal.h>
#include <sys/resource.h>
#include <sys/stat.h>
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

// The hook sees the bytes grow to the file's size; asked to stop, the reader
// meets the end of the data there and the lists keep what was read by then.
TEST(ListsFile, ALoadToldOfEachReadEndsWhereItsHookSaysStop) {
    TempDir dir;
    const auto path = dir / kListsFileName;
    CSerStringArray input(false), output(true);
    for (int i = 0; i < 5000; ++i)
        input.AddName("name" + std::to_string(i) + ".com");
    output.AddName("out.com");
    ASSERT_TRUE(SaveListsFile(path, input, output));
    const uint64_t size = std::filesystem::file_size(path);

    std::vector<uint64_t> seen;
    CSerStringArray in2(false), out2(true);
    LoadResult r = LoadListsFile(path, in2, out2, [&](uint64_t bytes) {
        seen.push_back(bytes);
        return true;
    });
    EXPECT_TRUE(r.messages.empty());
    ASSERT_FALSE(seen.empty());
    EXPECT_TRUE(std::is_sorted(seen.begin(), seen.end()));
    EXPECT_EQ(seen.back(), size);
    EXPECT_EQ(in2.GetSize(), 5000u);
    EXPECT_EQ(out2.GetItem(0), "out.com");

    CSerStringArray in3(false), out3(true);
    size_t calls = 0;
    r = LoadListsFile(path, in3, out3, [&](uint64_t) { return ++calls < 2; });
    EXPECT_EQ(calls, 2u);  // not asked again once it said stop
    ASSERT_EQ(r.messages.size(), 2u);
    EXPECT_EQ(r.messages[0], kEndOfDataMessage);
    EXPECT_GT(in3.GetSize(), 0u);
    EXPECT_LT(in3.GetSize(), 5000u);
    for (size_t i = 0; i < in3.GetSize(); ++i)
        ASSERT_EQ(in3.GetItem(static_cast<int64_t>(i)), input.GetItem(static_cast<int64_t>(i)));
    EXPECT_EQ(out3.GetSize(), 0u);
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

    int message[2];
    ASSERT_EQ(pipe(message), 0);
    const pid_t pid = fork();
    ASSERT_GE(pid, 0);
    if (pid == 0) {
        close(message[0]);
        signal(SIGXFSZ, SIG_IGN);
        rlimit lim{20000, 20000};
        setrlimit(RLIMIT_FSIZE, &lim);
        int code = 3;
        try {
            code = SaveListsFile(path, input, output) ? 1 : 2;
        } catch (const ArchiveError& e) {
            code = 0;
            (void)!write(message[1], e.what(), std::strlen(e.what()));
        }
        _exit(code);
    }
    close(message[1]);
    std::string what;
    char buf[256];
    for (ssize_t n; (n = read(message[0], buf, sizeof buf)) > 0;)
        what.append(buf, static_cast<size_t>(n));
    close(message[0]);
    int status = 0;
    waitpid(pid, &status, 0);
    ASSERT_TRUE(WIFEXITED(status));
    EXPECT_EQ(WEXITSTATUS(status), 0) << "the failed save must be reported as an error";
    // The file's name and the system's reason.
    EXPECT_EQ(what, path.string() + ": File too large");
    EXPECT_EQ(ReadFile(path), before);
    EXPECT_EQ(CountFiles(dir.path()), 1u);
}

namespace {

struct stat LinkStat(const std::filesystem::path& p) {
    struct stat st {};
    EXPECT_EQ(lstat(p.c_str(), &st), 0) << p;
    return st;
}

CSerStringArray OneName(std::string_view name) {
    CSerStringArray list(false);
    list.AddName(name);
    return list;
}

std::string LoadedInputName(const std::filesystem::path& p) {
    CSerStringArray input(false), output;
    LoadListsFile(p, input, output);
    return input.GetItem(0);
}

}  // namespace

// A symlink at the path is followed (through a chain of links, relative and
// absolute, and to a file not there yet); the links stay links. The file
// written keeps the old one's permissions, and its owner where the process
// may set it (as root here).
TEST(ListsFile, SaveWritesThroughSymlinksAndKeepsPermissionsAndOwner) {
    namespace fs = std::filesystem;
    const bool root = geteuid() == 0;
    for (const mode_t mode : {mode_t{0600}, mode_t{0640}, mode_t{0604}}) {
        SCOPED_TRACE(mode);
        TempDir dir;
        fs::create_directory(dir / "real");
        const auto target = dir / "real" / "lists.dat";
        WriteFile(target, "old");
        ASSERT_EQ(chmod(target.c_str(), mode), 0);
        if (root) {
            ASSERT_EQ(chown(target.c_str(), 4242, 4343), 0);
        }
        fs::create_symlink("real/lists.dat", dir / "hop");
        fs::create_symlink(dir / "hop", dir / kListsFileName);
        fs::create_symlink("real/new.dat", dir / "dangling");
        const CSerStringArray none(true);

        ASSERT_TRUE(SaveListsFile(dir / kListsFileName, OneName("a.com"), none));
        EXPECT_TRUE(fs::is_symlink(dir / kListsFileName));
        EXPECT_TRUE(fs::is_symlink(dir / "hop"));
        EXPECT_EQ(LoadedInputName(target), "a.com");
        const struct stat st = LinkStat(target);
        EXPECT_TRUE(S_ISREG(st.st_mode));
        EXPECT_EQ(st.st_mode & 07777, mode);
        if (root) {
            EXPECT_EQ(st.st_uid, 4242u);
            EXPECT_EQ(st.st_gid, 4343u);
        }

        ASSERT_TRUE(SaveListsFile(dir / "dangling", OneName("new.com"), none));
        EXPECT_TRUE(fs::is_symlink(dir / "dangling"));
        EXPECT_EQ(LoadedInputName(dir / "real" / "new.dat"), "new.com");
        EXPECT_EQ(CountFiles(dir / "real"), 2u);  // no temporary file left
    }
}

// A pipe, a folder or a device (here behind a symlink) at the path is never
// replaced by a regular file: the save says why and leaves it.
TEST(ListsFile, NothingButARegularFileIsReplaced) {
    namespace fs = std::filesystem;
    TempDir dir;
    const struct {
        const char* name;
        void (*make)(const fs::path&);
    } cases[] = {
        {"pipe", [](const fs::path& p) { ASSERT_EQ(mkfifo(p.c_str(), 0644), 0); }},
        {"folder", [](const fs::path& p) { fs::create_directory(p); }},
        {"device", [](const fs::path& p) { fs::create_symlink("/dev/null", p); }},
    };
    size_t files = 0;
    for (const auto& c : cases) {
        SCOPED_TRACE(c.name);
        const auto path = dir / c.name;
        c.make(path);
        ++files;
        const struct stat before = LinkStat(path);
        std::string what = "no error";
        try {
            SaveListsFile(path, OneName("a.com"), CSerStringArray(true));
        } catch (const ArchiveError& e) {
            what = e.what();
        }
        EXPECT_EQ(what, path.string() + ": not a regular file; it was left as it is");
        const struct stat after = LinkStat(path);
        EXPECT_EQ(after.st_ino, before.st_ino);
        EXPECT_EQ(after.st_mode, before.st_mode);
        EXPECT_EQ(CountFiles(dir.path()), files);
    }
    struct stat null {};
    ASSERT_EQ(stat("/dev/null", &null), 0);
    EXPECT_TRUE(S_ISCHR(null.st_mode));
}

// Temporary files of saves whose process no longer runs (killed mid-write)
// go at the next save beside them; those of a running process, and files
// that only look alike, stay.
TEST(ListsFile, StaleTemporaryFilesAreRemovedAtTheNextSave) {
    TempDir dir;
    const std::string self = std::to_string(getpid());
    const std::string stale[] = {
        "velkarn.dta.tmp4194999-0",          // beyond any process id
        "velkarn.dta.tmp123456789012345-7",  // the earlier naming: a clock reading
    };
    const std::string kept[] = {
        "velkarn.dta.tmp" + self + "-99",  // this process may still be writing it
        "velkarn.dta.tmp4194999-0.bak",   "velkarn.dta.tmpx", "velkarn.dta.tmp-1",
        "other.dta.tmp4194999-1",
    };
    for (const auto& name : stale)
        WriteFile(dir / name, std::string(1000, 'x'));
    for (const auto& name : kept)
        WriteFile(dir / name, "x");

    ASSERT_TRUE(SaveListsFile(dir / kListsFileName, OneName("a.com"), CSerStringArray(true)));
    for (const auto& name : stale)
        EXPECT_FALSE(std::filesystem::exists(dir / name)) << name;
    for (const auto& name : kept)
        EXPECT_TRUE(std::filesystem::exists(dir / name)) << name;
    EXPECT_EQ(LoadedInputName(dir / kListsFileName), "a.com");
}

// A save killed in the middle of writing (here by the file size limit's
// signal) leaves the old file whole. Where the system has unnamed temporary
// files nothing else is left; elsewhere the next save removes what is.
TEST(ListsFile, SaveKilledMidWriteLeavesNoTemporaryFileBehind) {
    TempDir dir;
    const auto path = dir / kListsFileName;
    ASSERT_TRUE(SaveListsFile(path, OneName("previous.com"), CSerStringArray(true)));
    const std::string before = ReadFile(path);
    CSerStringArray big(false);
    for (int i = 0; i < 100000; ++i)
        big.AddName("name" + std::to_string(i) + ".example.com");

    const pid_t pid = fork();
    ASSERT_GE(pid, 0);
    if (pid == 0) {
        signal(SIGXFSZ, SIG_DFL);
        rlimit core{0, 0};
        setrlimit(RLIMIT_CORE, &core);
        rlimit lim{200000, 200000};
        setrlimit(RLIMIT_FSIZE, &lim);
        try {
            SaveListsFile(path, big, CSerStringArray(true));
        } catch (...) {
        }
        _exit(0);
    }
    int status = 0;
    waitpid(pid, &status, 0);
    ASSERT_TRUE(WIFSIGNALED(status));
    EXPECT_EQ(WTERMSIG(status), SIGXFSZ);
    EXPECT_EQ(ReadFile(path), before);

    const int probe = open(dir.path().c_str(), O_TMPFILE | O_WRONLY, 0600);
    if (probe >= 0) {
        close(probe);
        EXPECT_EQ(CountFiles(dir.path()), 1u);
    }
    ASSERT_TRUE(SaveListsFile(path, OneName("next.com"), CSerStringArray(true)));
    EXPECT_EQ(CountFiles(dir.path()), 1u);
    EXPECT_EQ(LoadedInputName(path), "next.com");
}

// fsync and rename, as this program calls them, noted while g_syncLog.on.
namespace {
struct SyncLog {
    bool on = false;
    std::vector<std::string> events;
} g_syncLog;

// Renames refused ("Device or resource busy") before they work again.
int g_renamesToRefuse = 0;

std::string Inode(const struct stat& st) {
    return std::to_string(st.st_dev) + ":" + std::to_string(st.st_ino);
}
}  // namespace

extern "C" int fsync(int fd) {
    using Fn = int (*)(int);
    static const Fn real = reinterpret_cast<Fn>(dlsym(RTLD_NEXT, "fsync"));
    if (g_syncLog.on) {
        struct stat st {};
        fstat(fd, &st);
        g_syncLog.events.push_back((S_ISDIR(st.st_mode) ? "fsync folder " : "fsync file ") +
                                   Inode(st));
    }
    return real(fd);
}

extern "C" int rename(const char* from, const char* to) noexcept {
    using Fn = int (*)(const char*, const char*);
    static const Fn real = reinterpret_cast<Fn>(dlsym(RTLD_NEXT, "rename"));
    if (g_syncLog.on) {
        struct stat st {};
        lstat(from, &st);
        g_syncLog.events.push_back("rename " + Inode(st));
    }
    if (g_renamesToRefuse > 0) {
        --g_renamesToRefuse;
        errno = EBUSY;
        return -1;
    }
    return real(from, to);
}

// The new contents are on the disk before they take the old file's name, and
// the folder's new entry is synced after: a power cut leaves the old file or
// the new one, never an empty one.
TEST(ListsFile, DataReachTheDiskBeforeTheRename) {
    TempDir dir;
    const auto path = dir / kListsFileName;
    WriteFile(path, "old");
    g_syncLog = {true, {}};
    const bool saved = SaveListsFile(path, OneName("a.com"), CSerStringArray(true));
    g_syncLog.on = false;
    ASSERT_TRUE(saved);
    const std::string file = Inode(LinkStat(path));
    const std::string folder = Inode(LinkStat(dir.path()));
    EXPECT_EQ(g_syncLog.events, (std::vector<std::string>{"fsync file " + file, "rename " + file,
                                                          "fsync folder " + folder}));
}

namespace {
size_t OpenFiles() {
    return CountFiles("/proc/self/fd");
}
}  // namespace

// Records synced part way (the input list's, while the run goes on) make the
// same file as records written at once; the early sync is of the new file.
// Commit returns before the replaced file is freed, and no descriptor of it
// outlives the writer, whether the rename works or fails.
TEST(ListsFile, RecordsSyncedPartWayAndTheReplacedFileLetGo) {
    CSerStringArray input(false), output(true);
    for (int i = 0; i < 3000; ++i)
        input.AddName("name" + std::to_string(i) + ".example.com");
    output.AddName("kept.com");
    TempDir dir;
    const auto whole = dir / "whole.dat";
    ASSERT_TRUE(SaveListsFile(whole, input, output));

    const auto path = dir / kListsFileName;
    for (const bool existing : {false, true}) {
        SCOPED_TRACE(existing ? "replacing a file" : "a new file");
        std::filesystem::remove(path);
        if (existing)
            WriteFile(path, std::string(1 << 20, 'x'));
        const size_t filesBefore = OpenFiles();
        {
            ListRecordsWriter writer(path);
            ASSERT_TRUE(writer.IsOpen());
            writer.Write(input);
            g_syncLog = {true, {}};
            writer.SyncWritten();
            g_syncLog.on = false;
            writer.Write(output);
            writer.Commit();
            ASSERT_EQ(g_syncLog.events.size(), 1u);
            EXPECT_EQ(g_syncLog.events[0], "fsync file " + Inode(LinkStat(path)));
            EXPECT_EQ(ReadFile(path), ReadFile(whole));
            writer.ReleaseReplaced();
            EXPECT_EQ(OpenFiles(), filesBefore);
            writer.ReleaseReplaced();  // once is enough; a second does nothing
        }
        EXPECT_EQ(OpenFiles(), filesBefore);
        EXPECT_EQ(ReadFile(path), ReadFile(whole));
    }

    // A file system that will not replace a file held open: the rename is
    // tried again with the old file let go, and the save is made. Refused
    // again, the save fails with the system's reason and the old file stays.
    for (const int refused : {1, 2}) {
        SCOPED_TRACE(std::to_string(refused) + " renames refused");
        WriteFile(path, "old");
        const size_t filesBefore = OpenFiles();
        {
            ListRecordsWriter writer(path);
            writer.Write(input);
            writer.Write(output);
            g_renamesToRefuse = refused;
            if (refused == 1) {
                writer.Commit();
                EXPECT_EQ(ReadFile(path), ReadFile(whole));
            } else {
                try {
                    writer.Commit();
                    ADD_FAILURE() << "the save cannot be made";
                } catch (const ArchiveError& e) {
                    EXPECT_EQ(std::string(e.what()), path.string() + ": Device or resource busy");
                }
                EXPECT_EQ(ReadFile(path), "old");
            }
            g_renamesToRefuse = 0;
        }
        EXPECT_EQ(OpenFiles(), filesBefore);
        EXPECT_EQ(CountFiles(dir.path()), 2u);
    }

    // A pipe took the file's place after the writer opened: it is replaced
    // like the file, and nothing waits on it for a writer.
    {
        ListRecordsWriter writer(path);
        writer.Write(input);
        writer.Write(output);
        std::filesystem::remove(path);
        ASSERT_EQ(mkfifo(path.c_str(), 0600), 0);
        writer.Commit();
    }
    EXPECT_EQ(ReadFile(path), ReadFile(whole));

    // The rename fails: a folder took the file's place after the writer
    // opened. The error is the system's, the folder stays, nothing is held.
    const size_t filesBefore = OpenFiles();
    {
        ListRecordsWriter writer(path);
        ASSERT_TRUE(writer.IsOpen());
        writer.Write(input);
        std::filesystem::remove(path);
        std::filesystem::create_directory(path);
        try {
            writer.Commit();
            ADD_FAILURE() << "a rename over a folder cannot work";
        } catch (const ArchiveError& e) {
            EXPECT_EQ(std::string(e.what()), path.string() + ": Is a directory");
        }
    }
    EXPECT_EQ(OpenFiles(), filesBefore);
    EXPECT_TRUE(std::filesystem::is_directory(path));
    EXPECT_EQ(CountFiles(dir.path()), 2u);
}

#endif

TEST(ListsFile, EngineSaveHoldsTheLockAndLetsItGo) {
    TempDir dir;
    EngineState engine;
    engine.WithList(ListId::Input, [](CSerStringArray& list) { list.AddName("in.com"); });
    engine.WithList(ListId::Output, [](CSerStringArray& list) { list.AddName("out.com"); });
    ASSERT_TRUE(engine.SaveListsFile(dir / kListsFileName));
    // The lock is free again afterwards.
    EXPECT_TRUE(engine.LockIsFree());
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

TEST(WordListsFile, WatchWordsAreAFifthRecordOnlyWhenThereAreAny) {
    TempDir dir;
    const auto path = dir / kWordListsFileName;
    // Watch words without exclude words: an empty fourth record keeps their place.
    WordLists words;
    words.m_watchWords.AddName("PayPal");
    words.m_watchWords.AddName("paypal");  // refused: no duplicates
    words.m_watchWords.AddName("apple");
    ASSERT_TRUE(SaveWordLists(path, words));
    const std::string five = ReadFile(path);
    WordLists back;
    back.m_excludeWords.AddName("stale");
    LoadResult r = LoadWordLists(path, back);
    EXPECT_TRUE(r.messages.empty());
    EXPECT_EQ(back.m_excludeWords.GetSize(), 0u);
    ASSERT_EQ(back.m_watchWords.GetSize(), 2u);
    EXPECT_EQ(back.m_watchWords.GetItem(0), "PayPal");
    EXPECT_EQ(back.m_watchWords.GetItem(1), "apple");

    // A file of four records (exclude words, no watch words) is what it was
    // before watch words existed, and loads with none.
    WordLists exclude;
    exclude.m_excludeWords.AddName("bad");
    ASSERT_TRUE(SaveWordLists(path, exclude));
    const std::string four = ReadFile(path);
    CSerStringArray s(true), e(true), a(true);
    ASSERT_TRUE(SaveListRecords(path, {&s, &e, &a, &exclude.m_excludeWords}));
    EXPECT_EQ(ReadFile(path), four);
    r = LoadWordLists(path, back);
    EXPECT_TRUE(r.messages.empty());
    EXPECT_EQ(back.m_excludeWords.GetItem(0), "bad");
    EXPECT_EQ(back.m_watchWords.GetSize(), 0u);  // the stale words are gone

    // A fifth record cut short is damage like any other.
    WriteFile(path, five.substr(0, five.size() - 2));
    WordLists cut;
    r = LoadWordLists(path, cut);
    EXPECT_EQ(r.messages, std::vector<std::string>(1, std::string(kEndOfDataMessage)));
    EXPECT_EQ(cut.m_watchWords.GetSize(), 1u);
}
