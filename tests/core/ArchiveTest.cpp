#include "core/storage/Archive.h"

#include <gtest/gtest.h>

#include <string>

#include "TestUtil.h"
#include "core/list/SerStringArray.h"

using namespace velkarn;
using velkarn::test::Bytes;
using velkarn::test::Hex;
using velkarn::test::Store;

namespace {

struct Loaded {
    CSerStringArray list;
    std::vector<std::string> messages;
};

Loaded Load(const std::string& bytes, bool noDuplicates = true) {
    Loaded out{CSerStringArray(noDuplicates), {}};
    MemorySource source(bytes);
    Archive ar(source);
    out.list.Load(ar);
    out.messages = ar.Messages();
    return out;
}

CSerStringArray ListOf(std::initializer_list<std::string> names, bool noDuplicates = true) {
    CSerStringArray list(noDuplicates);
    for (const auto& n : names)
        list.AddName(n);
    return list;
}

}  // namespace

TEST(ListRecord, SmallRecordsAreByteExact) {
    EXPECT_EQ(Hex(Store(CSerStringArray())), "00 00 00 00 FF FF FF FF");
    EXPECT_EQ(Hex(Store(ListOf({"abc"}))), "01 00 00 00 FF FF FF FF 03 61 62 63");
    CSerStringArray two = ListOf({"", "a"});
    two.SetCurrent(1);
    EXPECT_EQ(Hex(Store(two)), "02 00 00 00 01 00 00 00 00 01 61");
}

// The length forms at their exact boundaries, both directions.
TEST(ListRecord, LengthFormsAtTheirBoundaries) {
    struct Case {
        size_t length;
        std::string prefix;
    };
    const Case cases[] = {
        {0, Bytes({0x00})},
        {254, Bytes({0xFE})},
        {255, Bytes({0xFF, 0xFF, 0x00})},
        {256, Bytes({0xFF, 0x00, 0x01})},
        {65533, Bytes({0xFF, 0xFD, 0xFF})},
        {65534, Bytes({0xFF, 0xFF, 0xFF, 0xFE, 0xFF, 0x00, 0x00})},
        {65535, Bytes({0xFF, 0xFF, 0xFF, 0xFF, 0xFF, 0x00, 0x00})},
        {70000, Bytes({0xFF, 0xFF, 0xFF, 0x70, 0x11, 0x01, 0x00})},
    };
    for (const Case& c : cases) {
        SCOPED_TRACE(c.length);
        std::string name(c.length, 'q');
        if (c.length)
            name[c.length - 1] = 'Z';
        const std::string bytes = Store(ListOf({name}));
        ASSERT_EQ(bytes.size(), 8 + c.prefix.size() + c.length);
        EXPECT_EQ(Hex(bytes.substr(8, c.prefix.size())), Hex(c.prefix));
        const Loaded back = Load(bytes);
        EXPECT_TRUE(back.messages.empty());
        ASSERT_EQ(back.list.GetSize(), 1u);
        EXPECT_EQ(back.list.GetItem(0), name);
    }
}

TEST(ListRecord, WideTextRecordsLoadAsUtf8) {
    // "ab" as two 16-bit units.
    Loaded l = Load(Bytes(
        {1, 0, 0, 0, 0xFF, 0xFF, 0xFF, 0xFF, 0xFF, 0xFE, 0xFF, 0x02, 0x61, 0x00, 0x62, 0x00}));
    ASSERT_EQ(l.list.GetSize(), 1u);
    EXPECT_EQ(l.list.GetItem(0), "ab");
    EXPECT_TRUE(l.messages.empty());

    // e-acute, the euro sign and a surrogate pair (U+1F600), length in the 3-byte form.
    std::string rec = Bytes({1, 0, 0, 0, 0, 0, 0, 0, 0xFF, 0xFE, 0xFF, 0xFF, 0x04, 0x00});
    rec += Bytes({0xE9, 0x00, 0xAC, 0x20, 0x3D, 0xD8, 0x00, 0xDE});
    l = Load(rec);
    ASSERT_EQ(l.list.GetSize(), 1u);
    EXPECT_EQ(l.list.GetItem(0), "\xC3\xA9\xE2\x82\xAC\xF0\x9F\x98\x80");
    EXPECT_EQ(l.list.m_nCurrent, 0);

    // A second wide marker where the length should be is end of data.
    l = Load(Bytes({1, 0, 0, 0, 0, 0, 0, 0, 0xFF, 0xFE, 0xFF, 0xFF, 0xFE, 0xFF, 0x01, 0x61, 0x00}));
    EXPECT_EQ(l.list.GetSize(), 0u);
    EXPECT_EQ(l.messages.size(), 1u);
}

TEST(ListRecord, LoadingDropsDuplicatesOnlyInANoDuplicatesList) {
    const std::string bytes = Store(ListOf({"sample.com", "SAMPLE.COM", "b.com"}, false));
    const Loaded unique = Load(bytes, true);
    ASSERT_EQ(unique.list.GetSize(), 2u);
    EXPECT_EQ(unique.list.GetItem(0), "sample.com");
    EXPECT_EQ(unique.list.GetItem(1), "b.com");
    EXPECT_EQ(Load(bytes, false).list.GetSize(), 3u);
}

TEST(ListRecord, StoredCurrentIndexIsKeptOnlyInsideTheLoadedList) {
    auto withCurrent = [](std::initializer_list<std::string> names, int32_t current) {
        std::string bytes = Store(ListOf(names, false));
        const auto u = static_cast<uint32_t>(current);
        bytes[4] = static_cast<char>(u);
        bytes[5] = static_cast<char>(u >> 8);
        bytes[6] = static_cast<char>(u >> 16);
        bytes[7] = static_cast<char>(u >> 24);
        return bytes;
    };
    EXPECT_EQ(Load(withCurrent({"a", "b"}, 3)).list.m_nCurrent, -1);
    EXPECT_EQ(Load(withCurrent({"a", "b"}, -7)).list.m_nCurrent, -1);
    EXPECT_EQ(Load(withCurrent({"a", "b"}, 1)).list.m_nCurrent, 1);
    // Counted after the dropped duplicate: two elements stored, one loaded.
    EXPECT_EQ(Load(withCurrent({"a", "A"}, 1), true).list.m_nCurrent, -1);
    EXPECT_EQ(Load(withCurrent({"a", "A"}, 1), false).list.m_nCurrent, 1);
}

TEST(ListRecord, EndOfDataKeepsWhatWasReadAndReportsOnce) {
    // A count of 0 and the index, then nothing: no message.
    Loaded l = Load(Bytes({0, 0, 0, 0, 0xFF, 0xFF, 0xFF, 0xFF}));
    EXPECT_TRUE(l.messages.empty());

    // Five announced, one present.
    l = Load(Bytes({5, 0, 0, 0, 0, 0, 0, 0, 3, 'a', 'b', 'c', 2, 'x'}));
    ASSERT_EQ(l.list.GetSize(), 1u);
    EXPECT_EQ(l.list.GetItem(0), "abc");
    EXPECT_EQ(l.messages, std::vector<std::string>{std::string(kEndOfDataMessage)});
    EXPECT_EQ(l.list.m_nCurrent, 0);

    // Cut inside the header.
    l = Load(Bytes({5, 0, 0}));
    EXPECT_EQ(l.list.GetSize(), 0u);
    EXPECT_EQ(l.messages.size(), 1u);
}

// A count or a length far beyond the stream is end of data, and reading it
// costs memory in proportion to the bytes present, not to the claim.
TEST(ListRecord, ClaimsBeyondTheStreamDoNotAllocate) {
    Loaded l = Load(Bytes({0xFF, 0xFF, 0xFF, 0xFF, 0xFF, 0xFF, 0xFF, 0xFF, 1, 'a'}));
    EXPECT_EQ(l.list.GetSize(), 1u);
    EXPECT_EQ(l.messages.size(), 1u);
    EXPECT_LT(l.list.MemoryBytes(), 4096u);

    for (const std::string& claim :
         {Bytes({0xFF, 0xFF, 0xFF, 0xFF, 0xFF, 0xFF, 0x7F}),                 // 4-byte length
          Bytes({0xFF, 0xFE, 0xFF, 0xFF, 0xFF, 0xFF, 0xFF, 0xFF, 0xFF})}) {  // wide, 4-byte
        l = Load(Bytes({1, 0, 0, 0, 0, 0, 0, 0}) + claim + "tail");
        EXPECT_EQ(l.list.GetSize(), 0u);
        EXPECT_EQ(l.messages.size(), 1u);
        EXPECT_LT(l.list.MemoryBytes(), 4096u);
    }
}

// A damaged count is bounded by the bytes left, but those bytes can hold far
// fewer names than one per byte: the list must cost what the names read cost,
// as the same record with its true count does, not what the count claims.
TEST(ListRecord, DamagedCountCostsNoMoreThanTheNamesRead) {
    std::string names;
    for (int i = 0; i < 256; ++i)
        names += Bytes({0xFF, 0x00, 0x10}) + std::to_string(i) +
                 std::string(4096 - std::to_string(i).size(), 'x');
    const std::string header = Bytes({0xFF, 0xFF, 0xFF, 0xFF, 0xFF, 0xFF, 0xFF, 0xFF});
    const std::string intact = Bytes({0x00, 0x01, 0x00, 0x00, 0xFF, 0xFF, 0xFF, 0xFF});
    for (const bool noDuplicates : {true, false}) {
        SCOPED_TRACE(noDuplicates);
        const Loaded damaged = Load(header + names, noDuplicates);
        const Loaded whole = Load(intact + names, noDuplicates);
        ASSERT_EQ(damaged.list.GetSize(), 256u);
        ASSERT_EQ(whole.list.GetSize(), 256u);
        EXPECT_EQ(damaged.messages.size(), 1u);
        EXPECT_TRUE(whole.messages.empty());
        EXPECT_EQ(Store(damaged.list).substr(8), Store(whole.list).substr(8));
        // About 1 MiB of names; the count alone would reserve for a million.
        EXPECT_LE(damaged.list.MemoryBytes(), whole.list.MemoryBytes() * 5 / 4 + 4096);
        EXPECT_LE(damaged.list.MemoryBytes(), 2 * damaged.list.NameBytes());
    }
}

TEST(ListRecord, FollowingRecordsContinueWhereTheLastEnded) {
    std::string bytes =
        Store(ListOf({"alpha"})) + Store(ListOf({"beta", "b2"})) + Store(ListOf({"gamma"}));
    MemorySource source(bytes);
    Archive ar(source);
    CSerStringArray a, b, c;
    a.Load(ar);
    b.Load(ar);
    c.Load(ar);
    EXPECT_EQ(a.GetItem(0), "alpha");
    EXPECT_EQ(b.GetItem(1), "b2");
    EXPECT_EQ(c.GetItem(0), "gamma");
    EXPECT_TRUE(ar.Messages().empty());
}

// Many names through the 4096-byte buffer in both directions.
TEST(ListRecord, LargeListsRoundTrip) {
    CSerStringArray list(false);
    for (int i = 0; i < 50000; ++i)
        list.AddName(std::string(static_cast<size_t>(i % 300), static_cast<char>('a' + i % 26)) +
                     std::to_string(i));
    list.SetCurrent(49999);
    const std::string bytes = Store(list);
    const Loaded back = Load(bytes, false);
    ASSERT_EQ(back.list.GetSize(), list.GetSize());
    EXPECT_EQ(back.list.m_nCurrent, 49999);
    for (size_t i = 0; i < list.GetSize(); i += 997)
        EXPECT_EQ(back.list.ItemView(i), list.ItemView(i));
    EXPECT_EQ(Store(back.list), bytes);
}
