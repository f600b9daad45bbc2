/*
 * Checks how plain text, zone files, hosts lists and gzip data turn into names, from cutting raw
 * text up to a whole import into a CSerStringArray. Bytes pass from a stream buffer through
 * NameStream, which unpacks gzip, settles the form and hands names to a callback with the help of
 * a NameReader and a ZoneReader; ImportStream takes such a buffer and fills the list. Long inputs
 * are built by loops next to the names expected from them, and several tests repeat with small and
 * large chunks so that a cut inside a name shows up. A scripted memory gauge and an observer let a
 * test choose the check at which an import has to stop.
 */
#include <gtest/gtest.h>

#include <algorithm>
#include <mutex>
#include <sstream>
#include <string>
#include <vector>

#include "GzipUtil.h"
#include "core/base/FaultInjection.h"
#include "core/input/ImportNames.h"
#include "core/input/InputForm.h"
#include "core/input/MemoryGauge.h"
#include "core/input/NameReader.h"
#include "core/input/NameStream.h"
#include "core/input/StreamImport.h"
#include "core/list/SerStringArray.h"

namespace velkarn::test {
namespace {

using Strings = std::vector<std::string>;

// Copies the list into a vector so that one comparison covers its size, order and duplicates.
Strings Items(const CSerStringArray& list) {
    Strings out;
    for (size_t i = 0; i < list.GetSize(); ++i)
        out.push_back(list.GetItem(static_cast<int64_t>(i)));
    return out;
}

// Names handed to the whole names hook as text, cut there, come in their
// place between the names that run over a chunk's end, whatever the chunk
// size; where URLs give their hosts the hook is not used.
TEST(NameReader, TheWholeNamesHookKeepsTheNamesInOrder) {
    std::string text;
    // Lengths run from 1 to 23, with 300 added at every 97th name: i = 0 gives 301 characters, i =
    // 1 gives 1 + 7 = 8. The long ones span several chunks of 7 or 64 bytes. Every third name is
    // followed by a comma and two blanks, a run of separators that must not produce empty names.
    for (int i = 0; i < 2000; ++i)
        text += std::string(1 + (i * 7) % 23 + (i % 97 == 0 ? 300 : 0), "abc.-X"[i % 6]) +
                (i % 3 ? " " : ",  ");
    // No separator follows, so only the end of the input can finish this name. It is the 2001st,
    // which the check for more than 2000 names relies on.
    text += "last";
    for (const bool urls : {false, true}) {
        const SeparatorSet seps = SeparatorSet::FromSetting(" ,", urls);
        for (const size_t chunk : {size_t{7}, size_t{64}, size_t{4096}, size_t{1} << 20}) {
            SCOPED_TRACE(std::to_string(chunk) + (urls ? " with URLs" : ""));
            // The run without a hook is the yardstick for the run with one.
            Strings plain;
            NameReader one(seps, chunk);
            std::istringstream in1(text);
            ASSERT_TRUE(one.Read(in1, [&](std::string_view n) { plain.emplace_back(n); }));
            Strings hooked;
            size_t texts = 0;
            NameReader two(seps, chunk);
            // The hook gets uncut text, so it has to split with the same separators as the reader.
            // It appends to the same vector as the callback of Read below; a name delivered too
            // early or too late by either would change the order and fail the comparison.
            two.SetWholeNamesHook([&](std::string_view whole) {
                ++texts;
                SplitNames(whole, seps, [&](std::string_view n) {
                    hooked.emplace_back(n);
                    return true;
                });
            });
            std::istringstream in2(text);
            ASSERT_TRUE(two.Read(in2, [&](std::string_view n) { hooked.emplace_back(n); }));
            EXPECT_EQ(hooked, plain);
            EXPECT_GT(plain.size(), 2000u);
            EXPECT_EQ(texts > 0, !urls);
        }
    }
}

// Names that are not UTF-8 are converted whether they come one by one or
// whole to the hook: once the text has shown a byte that is not ASCII, the
// hook no longer takes them as they are. ASCII names come first, so the
// first chunks do go to the hook.
TEST(NameStream, TheWholeNamesHookGetsNamesAsOneByOneDoes) {
    std::string text;
    Strings expected;
    // These names take about 40 KB, so the first nine chunks of 4096 bytes hold nothing but ASCII.
    for (int i = 0; i < 3000; ++i) {
        text += "ascii" + std::to_string(i) + ".com\n";
        expected.push_back("ascii" + std::to_string(i) + ".com");
    }
    for (int i = 0; i < 3000; ++i) {
        // E9 opens a three-byte sequence in UTF-8, so E9 before a digit is not valid and the name
        // must be converted. The next name is valid already and must come out unchanged. With both
        // kinds side by side, converting the text as a whole would fail: it would turn C3 A9 into
        // two letters.
        text += "caf\xE9" + std::to_string(i) + ".com\n";  // Windows-1252
        expected.push_back("caf\xC3\xA9" + std::to_string(i) + ".com");
        text += "caf\xC3\xA9-utf8.com\n";
        expected.push_back("caf\xC3\xA9-utf8.com");
    }
    const SeparatorSet seps = SeparatorSet::FromSetting("");
    for (const size_t chunk : {size_t{4096}, size_t{1} << 20}) {
        SCOPED_TRACE("chunk " + std::to_string(chunk));
        std::istringstream raw(text);
        NameStream source(*raw.rdbuf(), InputForm::Text);
        NameReader reader(seps, chunk);
        size_t texts = 0;
        Strings names;
        reader.SetWholeNamesHook([&](std::string_view whole) {
            ++texts;
            SplitNames(whole, seps, [&](std::string_view n) {
                names.emplace_back(n);
                return true;
            });
        });
        ZoneReader zone(chunk);
        ASSERT_TRUE(source.Read(reader, zone, [&](std::string_view n) { names.emplace_back(n); }));
        EXPECT_EQ(names, expected);
        // The whole text is about 124 KB, so with the large chunk the ASCII names can share a
        // chunk with the first other bytes. Only the small chunk guarantees work for the hook.
        if (chunk == 4096) {
            EXPECT_GT(texts, 0u);
        }
    }
}

// A name list must never be taken for a zone: it would lose most of its names.
TEST(InputForm, OnlyAZoneHeaderOrAnInRecordMakesAZone) {
    // The cases come in near pairs that differ in one point. A TTL may stand before or after the
    // class and may carry a unit, as in 1d. The class counts in any case, yet "$origin" in small
    // letters stays text. After the class and type the data matters too: "shop in aaaa
    // 2001:db8::1" is a record, while "shop in a box" is not, since "box" is no address.
    const struct {
        const char* head;
        bool zone;
    } cases[] = {
        // names, one per line or several
        {"example.com\nshop.net\n", false},
        {"a.com b.com c.com", false},
        {"IN\nA\n", false},
        {"shop IN\n", false},  // no type after the class
        {"go in now\n", false},
        {"a.com IN-house.com\n", false},
        // CSV
        {"domain,ttl,class,type\nshop,3600,IN,A\n", false},
        {"shop.com;3600;IN;A\n", false},
        // $-words
        {"$money.com\n$cash.net\n", false},
        {"$ORIGINAL.com\n", false},
        {"$TTL\n", false},
        {"$ORIGIN\n", false},
        {"$origin example.\n", false},
        {"$TTLs 3600\n", false},
        // comments and blank lines come before the deciding line
        {"; names\n\n   \nexample.com\n", false},
        {"", false},
        {"; only a comment", false},
        {"\0$ORIGIN example.\n", false},
        // zone headers
        {"$ORIGIN example.\nshop A 1.2.3.4\n", true},
        {"$TTL 86400\n", true},
        {"$TTL\t1h\n", true},
        {"; zone of example\n\n$ORIGIN example.\n", true},
        {"$ORIGIN example. ; the origin\n", true},
        {"@ IN SOA ns1.example. admin.example. (\n 1 ; serial\n 3600 )\n", true},
        {"@\tIN\tSOA\tns1. admin. ( 1 2 3 4 5 )\n", true},
        {"shop 3600 IN A 1.2.3.4\n", true},
        {"shop IN 3600 A 1.2.3.4\n", true},
        {"example.com. 1d IN NS ns1.example.net.\r\n", true},
        {"  IN A 1.2.3.4\n", true},
        // a field before IN that is no TTL: not a record's class
        {"a b IN A\n", false},
        {"shop 3600 x IN A\n", false},
        // a registry's download: tabs, any case, full or relative owners
        {"example.com.\t172800\tin\tns\ta.iana-servers.net.\n", true},
        {"com.\t900\tin\tsoa\ta.gtld-servers.net. nstld.verisign-grs.com. 1 2 3 4 5\n", true},
        {"shop\tIn\tA\t192.0.2.1\n", true},
        {"shop in aaaa 2001:db8::1\n", true},
        {"; header\nexample.com. 3600 in ns ns1.example.net.\n", true},
        // plain text with "in" among its words stays text
        {"shop in a box\n", false},
        {"Shops in London and Paris\n", false},
        {"names in ns order\n", false},
        {"go in mx\n", false},
        {"coffee in a 1.5 cup\n", false},
        {"wait in txt form\n", false},
    };
    for (const auto& c : cases) {
        const std::string head =
            c.head[0] == '\0' ? std::string("\0$ORIGIN example.\n", 18) : std::string(c.head);
        EXPECT_EQ(LooksLikeZone(head), c.zone) << head;
    }
}

struct SourceRead {
    bool ok = false;
    InputForm form = InputForm::Detect;
    Strings names;
    std::string error;
};

SourceRead ReadSource(const std::string& bytes, InputForm form, size_t chunk = 1 << 20) {
    std::istringstream raw(bytes);
    NameStream source(*raw.rdbuf(), form);
    const SeparatorSet seps = SeparatorSet::FromSetting(" ,");  // the reader keeps a reference
    NameReader text(seps, chunk);
    ZoneReader zone(chunk);
    SourceRead r;
    // Form and Error are asked only after this call, so they describe the finished read.
    r.ok = source.Read(text, zone, [&r](std::string_view n) { r.names.emplace_back(n); });
    r.form = source.Form();
    r.error = source.Error();
    return r;
}

TEST(NameStream, DetectsGzipAndTheFormAndReadsEveryByteOnce) {
    // Names far past the part the form is decided on, one across its end.
    std::string big;
    Strings bigNames;
    for (int i = 0; i < 20000; ++i) {
        bigNames.push_back("name" + std::to_string(i) + ".com");
        // Lines end in CR LF but the expected names hold no CR, so a CR left on a name fails the
        // test.
        big += bigNames.back() + "\r\n";
    }
    const std::string zone =
        "$ORIGIN example.\nshop A 1.2.3.4\nbook.example. A 1.2.3.4\n"
        "  TXT \"x\"\n";
    // "shop" is relative and gets the origin appended, "book.example." is complete and only loses
    // its final dot. The TXT line starts with a blank, so it belongs to the owner before it and
    // adds no name.
    const Strings owners = {"shop.example", "book.example"};
    using namespace std::string_literals;
    // The zone is cut into two gzip members at byte 20. Its first line takes 17 bytes, so the cut
    // falls between "sho" and "p", and the members must be joined before names are read. A form
    // asked for explicitly wins over what the text looks like: read as a zone, "b.com x" gives
    // only its owner, and read as a hosts list, a line without an address gives nothing.
    const struct {
        const char* what;
        std::string bytes;
        InputForm asked;
        InputForm form;
        Strings names;
    } cases[] = {
        {"text", big, InputForm::Detect, InputForm::Text, bigNames},
        {"gzip text", Gzip(big), InputForm::Detect, InputForm::Text, bigNames},
        {"zone", zone, InputForm::Detect, InputForm::Zone, owners},
        {"gzip zone, two members", Gzip(zone.substr(0, 20)) + Gzip(zone.substr(20)),
         InputForm::Detect, InputForm::Zone, owners},
        {"zone read as text",
         "$TTL 60\na A 1.2.3.4",
         InputForm::Text,
         InputForm::Text,
         {"$TTL", "60", "a", "A", "1.2.3.4"}},
        {"text read as zone",
         "a.com\nb.com x\n",
         InputForm::Zone,
         InputForm::Zone,
         {"a.com", "b.com"}},
        {"zero byte ends the text", "a.com\0b.com"s, InputForm::Detect, InputForm::Text, {"a.com"}},
        {"gzip hosts list",
         Gzip("# ads\n0.0.0.0 a.com\n0.0.0.0 b.com\n"),
         InputForm::Detect,
         InputForm::Hosts,
         {"a.com", "b.com"}},
        {"text read as a hosts list",
         "a.com,b.com\n0.0.0.0 c.com\n",
         InputForm::Hosts,
         InputForm::Hosts,
         {"c.com"}},
        {"empty", "", InputForm::Detect, InputForm::Text, {}},
    };
    for (const auto& c : cases) {
        // A chunk of 7 bytes is shorter than most of these names and than the zone header, so
        // neither detection nor splitting may depend on seeing them in one piece.
        for (size_t chunk : {size_t{7}, size_t{1} << 20}) {
            SCOPED_TRACE(std::string(c.what) + ", chunk " + std::to_string(chunk));
            const SourceRead r = ReadSource(c.bytes, c.asked, chunk);
            EXPECT_TRUE(r.ok);
            EXPECT_EQ(r.form, c.form);
            EXPECT_EQ(r.names, c.names);
        }
    }
}

TEST(NameStream, BrokenGzipInTheFirstPartFailsWithTheReason) {
    const std::string gz = Gzip("a.com b.com\n");
    // A gzip member ends with eight bytes of checksum and length. Dropping three leaves the packed
    // text itself complete, yet the read must fail and hand over no name.
    const SourceRead r = ReadSource(gz.substr(0, gz.size() - 3), InputForm::Detect);
    EXPECT_FALSE(r.ok);
    EXPECT_EQ(r.error, "unexpected end of compressed data");
    EXPECT_TRUE(r.names.empty());
}

// Plays back a script of answers, one for each call, and repeats the last one when they run out:
// with three answers the fourth call reads index min(4, 3) - 1 = 2. With no answers it returns an
// empty optional, the sign of a system that cannot tell.
class FakeMemory final : public MemoryGauge {
public:
    std::optional<uint64_t> AvailableBytes() override {
        ++asked;
        return answers.empty() ? std::optional<uint64_t>()
                               : answers[std::min(asked, answers.size()) - 1];
    }
    std::vector<std::optional<uint64_t>> answers;
    size_t asked = 0;
};

// Records what the import reports and can ask it to stop. A cancelAfter of 0 means no cancelling;
// otherwise the request comes as soon as the count reaches the limit.
class CountingObserver final : public ImportObserver {
public:
    bool IsCancelled(size_t addedSoFar) override {
        last = addedSoFar;
        return cancelAfter != 0 && addedSoFar >= cancelAfter;
    }
    void BytesRead(uint64_t bytesIn) override {
        // The reports are running totals, not increments, so they may repeat but must not go down.
        EXPECT_GE(bytesIn, bytes);
        bytes = bytesIn;
    }
    size_t cancelAfter = 0;
    size_t last = 0;
    uint64_t bytes = 0;
};

// The number in a name is also its position, which lets tests find a lost or doubled name by index
// alone.
std::string ManyNames(int count) {
    std::string text;
    for (int i = 0; i < count; ++i)
        text += "n" + std::to_string(i) + ".com\n";
    return text;
}

TEST(StreamImport, AddsEveryNameAndReportsTheInputBytes) {
    const std::string text = ManyNames(300000);
    for (const std::string& bytes : {text, Gzip(text)}) {
        CSerStringArray list(false);
        // A name already present shifts the imported ones by one, so n0.com is expected at index
        // 1.
        list.AddName("before.com");
        std::istringstream raw(bytes);
        std::mutex lock;
        CountingObserver observer;
        const StreamImportResult r = ImportStream(list, *raw.rdbuf(), InputForm::Detect,
                                                  SeparatorSet::FromSetting(""), &lock, &observer);
        EXPECT_EQ(r.stop, StreamImportResult::Stop::None);
        EXPECT_EQ(r.form, InputForm::Text);
        EXPECT_EQ(r.added, 300000u);
        ASSERT_EQ(list.GetSize(), 300001u);
        EXPECT_EQ(list.GetItem(1), "n0.com");
        EXPECT_EQ(list.GetItem(300000), "n299999.com");
        EXPECT_EQ(observer.bytes, bytes.size());  // compressed bytes for gzip data
        // The last report must match the final count of this import, 300000, without the name that
        // was in the list before.
        EXPECT_EQ(observer.last, r.added);
    }
}

TEST(StreamImport, BrokenDataCutsTheListBackToWhatItHeld) {
    const std::string gz = Gzip(ManyNames(400000));
    // n5.com is in the list and in the data. With duplicates allowed, a second copy may go in and
    // must be cut off again; without them it is refused. Both ways must leave the same two names.
    for (const bool noDuplicates : {false, true}) {
        CSerStringArray list(noDuplicates);
        list.AddName("keep.com");
        list.AddName("n5.com");
        list.SetCurrent(1);
        std::istringstream raw(gz.substr(0, gz.size() * 2 / 3));
        const StreamImportResult r =
            ImportStream(list, *raw.rdbuf(), InputForm::Detect, SeparatorSet::FromSetting(""));
        EXPECT_EQ(r.stop, StreamImportResult::Stop::Broken);
        EXPECT_EQ(r.error, "unexpected end of compressed data");
        // Names read before the break do not count as added, because they are taken out again.
        EXPECT_EQ(r.added, 0u);
        EXPECT_EQ(Items(list), (Strings{"keep.com", "n5.com"}));
        // The index forgets the names cut off and still knows the ones kept.
        EXPECT_EQ(list.FindName("N5.COM"), 1);
        EXPECT_EQ(list.FindName("n6.com"), -1);
        EXPECT_TRUE(list.AddName("n6.com"));
        // Adding n5.com again succeeds only where duplicates are allowed, which shows that the
        // kept name is still indexed after the cut.
        EXPECT_EQ(list.AddName("n5.com"), !noDuplicates);
    }
}

TEST(StreamImport, StopsAtTheMemoryReserveKeepingTheNamesAdded) {
    // 12 MB of text: the gauge is asked at the start and every few megabytes.
    const std::string text = ManyNames(1200000);
    FakeMemory memory;
    // A quarter of the first answer equals the reserve, so both limits are the same here. Twice
    // the reserve passes, and one byte below it stops the import at the third question.
    memory.answers = {kImportMemoryReserve * 4, kImportMemoryReserve * 2, kImportMemoryReserve - 1};
    CSerStringArray list(false);
    std::istringstream raw(Gzip(text));
    const StreamImportResult r =
        ImportStream(list, *raw.rdbuf(), InputForm::Detect, SeparatorSet::FromSetting(""), nullptr,
                     nullptr, &memory);
    EXPECT_EQ(r.stop, StreamImportResult::Stop::LowMemory);
    EXPECT_EQ(r.available, kImportMemoryReserve - 1);
    EXPECT_EQ(memory.asked, 3u);
    EXPECT_EQ(r.added, list.GetSize());
    // Two checks passed: at least 2 * kMemoryCheckBytes of text went in whole.
    EXPECT_GT(list.NameBytes() + list.GetSize(), 2 * kMemoryCheckBytes);
    EXPECT_LT(list.GetSize(), 1200000u);
    // Samples the list: index 9973 must hold n9973.com. The names kept are thus the start of the
    // input, in order and without gaps.
    for (size_t i = 0; i < list.GetSize(); i += 9973)
        ASSERT_EQ(list.GetItem(static_cast<int64_t>(i)), "n" + std::to_string(i) + ".com");

    // A small machine keeps a quarter of what it had at the start.
    FakeMemory small;
    const uint64_t start = kImportMemoryReserve;
    // The limit is start / 4 here. An answer equal to it still passes; only the one a byte lower
    // stops the import.
    small.answers = {start, start / 4, start / 4 - 1};
    CSerStringArray some(false);
    std::istringstream raw2(text);
    EXPECT_EQ(ImportStream(some, *raw2.rdbuf(), InputForm::Text, SeparatorSet::FromSetting(""),
                           nullptr, nullptr, &small)
                  .stop,
              StreamImportResult::Stop::LowMemory);
    EXPECT_EQ(small.asked, 3u);

    // A system that cannot say never stops an import.
    FakeMemory unknown;
    CSerStringArray all(false);
    std::istringstream again(text);
    EXPECT_EQ(ImportStream(all, *again.rdbuf(), InputForm::Text, SeparatorSet::FromSetting(""),
                           nullptr, nullptr, &unknown)
                  .stop,
              StreamImportResult::Stop::None);
    // An empty answer does not end the questions; the gauge is still asked as the import goes on.
    EXPECT_GT(unknown.asked, 2u);
    EXPECT_EQ(all.GetSize(), 1200000u);
}

TEST(StreamImport, CancelAndOutOfMemoryKeepTheNamesAddedInWholeBatches) {
    const std::string text = ManyNames(5000);
    CSerStringArray list(false);
    CountingObserver observer;
    // The count added must be exactly this, not merely at least: a stop request takes effect
    // between batches and does not split one.
    observer.cancelAfter = 3 * kImportBatch;
    std::istringstream raw(text);
    const StreamImportResult r = ImportStream(list, *raw.rdbuf(), InputForm::Detect,
                                              SeparatorSet::FromSetting(""), nullptr, &observer);
    EXPECT_EQ(r.stop, StreamImportResult::Stop::Cancelled);
    EXPECT_EQ(r.added, 3 * kImportBatch);
    EXPECT_EQ(list.GetSize(), 3 * kImportBatch);

    CSerStringArray other(false);
    std::istringstream again(text);
    // Lets two batches through and makes the third fail. Unlike broken data, bad_alloc leaves the
    // import as an exception, and the two finished batches stay in the list.
    testing::InjectFault(FaultSite::Import, 2);
    EXPECT_THROW(
        ImportStream(other, *again.rdbuf(), InputForm::Detect, SeparatorSet::FromSetting("")),
        std::bad_alloc);
    // Set back so that the fault does not stay armed for later imports in this process.
    // EXPECT_THROW does not end the test on failure, so this line is reached either way.
    testing::InjectFault(FaultSite::Import, -1);
    EXPECT_EQ(other.GetSize(), 2 * kImportBatch);
}

TEST(StreamImport, ZoneOwnersLongerThanABatchOfBytesArriveWhole) {
    // Owners are copied out of the reader: each is only valid until the next.
    std::string zone = "$ORIGIN example.\n";
    Strings expected;
    for (int i = 0; i < 3000; ++i) {
        // Lengths run from 1 to 60, within the 63 a DNS label may have. Neighbours differ in
        // length, so no two owners in a row are the same. Labels do repeat after 780 steps, the
        // first number divisible by both 60 and 26, so the list must allow duplicates to match the
        // expected names.
        const std::string label = std::string(static_cast<size_t>(i % 60 + 1), 'a' + i % 26);
        zone += label + " IN A 1.2.3.4\n  IN TXT \"x\"\n";
        expected.push_back(label + ".example");  // once for its two records
    }
    CSerStringArray list(false);
    std::istringstream raw(zone);
    const StreamImportResult r =
        ImportStream(list, *raw.rdbuf(), InputForm::Detect, SeparatorSet::FromSetting(""));
    EXPECT_EQ(r.form, InputForm::Zone);
    EXPECT_EQ(Items(list), expected);
}

}  // namespace
}  // namespace velkarn::test
