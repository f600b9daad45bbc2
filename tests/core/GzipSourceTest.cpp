#include <gtest/gtest.h>

#include <istream>
#include <sstream>
#include <string>

#include "GzipUtil.h"
#include "TestUtil.h"
#include "core/input/GzipSource.h"

namespace velkarn::test {
namespace {

struct ReadResult {
    std::string text;
    bool failed = false;
    std::string error;
};

// Reads everything through an std::istream in pieces of `piece` bytes, as the
// name readers do, from a stream buffer or from memory.
ReadResult ReadAll(const std::string& bytes, size_t piece, bool fromMemory = false) {
    std::stringbuf file(bytes);
    GzipSource source = fromMemory ? GzipSource(std::string_view(bytes)) : GzipSource(file);
    std::istream in(&source);
    ReadResult r;
    std::string buf(piece, '\0');
    for (;;) {
        in.read(buf.data(), static_cast<std::streamsize>(buf.size()));
        if (in.bad()) {
            r.failed = true;
            break;
        }
        r.text.append(buf.data(), static_cast<size_t>(in.gcount()));
        if (in.eof())
            break;
    }
    r.error = source.Error();
    return r;
}

// A text of several hundred kilobytes, more than one buffer of input or output.
std::string LongText() {
    std::string text;
    for (int i = 0; i < 60000; ++i)
        text += "name" + std::to_string(i * 7919 % 100003) + ".example\n";
    return text;
}

TEST(GzipSource, DecompressesGzipDataAndPassesOtherBytesThrough) {
    const std::string longText = LongText();
    const struct {
        const char* what;
        std::string bytes;
        std::string text;
    } cases[] = {
        {"plain", "a.com\nb.com\n", "a.com\nb.com\n"},
        {"plain, empty", "", ""},
        {"plain, first magic byte only",
         "\x1f"
         "a.com",
         "\x1f"
         "a.com"},
        {"plain, long", longText, longText},
        {"one member", Gzip("a.com\nb.com\n"), "a.com\nb.com\n"},
        {"empty member", Gzip(""), ""},
        {"long member", Gzip(longText), longText},
        {"stored, not compressed", Gzip(longText, 0), longText},
        {"two members", Gzip("a.com\n") + Gzip("b.com\n"), "a.com\nb.com\n"},
        {"three members, one empty", Gzip(longText) + Gzip("") + Gzip("z.com"), longText + "z.com"},
    };
    for (const auto& c : cases) {
        for (const size_t piece : {size_t{1} << 20, size_t{4093}, size_t{1}}) {
            for (const bool fromMemory : {false, true}) {
                SCOPED_TRACE(std::string(c.what) + ", pieces of " + std::to_string(piece) +
                             (fromMemory ? ", from memory" : ""));
                const ReadResult r = ReadAll(c.bytes, piece, fromMemory);
                EXPECT_FALSE(r.failed) << r.error;
                EXPECT_EQ(r.error, "");
                EXPECT_TRUE(r.text == c.text) << r.text.size() << " bytes, not " << c.text.size();
            }
        }
    }
}

TEST(GzipSource, BrokenDataFailsTheReadAndSaysWhy) {
    const std::string good = Gzip(LongText());
    auto flipped = [&good](size_t at) {
        std::string b = good;
        b[at] = static_cast<char>(b[at] ^ 0x55);
        return b;
    };
    const struct {
        const char* what;
        std::string bytes;
        std::string error;
    } cases[] = {
        {"magic only", "\x1f\x8b", "unexpected end of compressed data"},
        {"cut in the header", good.substr(0, 6), "unexpected end of compressed data"},
        {"cut in the data", good.substr(0, good.size() / 2), "unexpected end of compressed data"},
        {"cut in the trailer", good.substr(0, good.size() - 3),
         "unexpected end of compressed data"},
        {"second member cut", good + good.substr(0, 100), "unexpected end of compressed data"},
        {"corrupt data", flipped(good.size() / 2), "corrupt compressed data"},
        {"wrong checksum", flipped(good.size() - 6), "corrupt compressed data (checksum mismatch)"},
        {"wrong length", flipped(good.size() - 1), "corrupt compressed data (checksum mismatch)"},
        {"text after a member", good + "more.com\n", "unexpected data after the compressed data"},
        {"one byte after a member", good + "\n", "unexpected data after the compressed data"},
        {"zeros after a member", good + std::string(512, '\0'),
         "unexpected data after the compressed data"},
    };
    for (const auto& c : cases) {
        for (const bool fromMemory : {false, true}) {
            SCOPED_TRACE(std::string(c.what) + (fromMemory ? ", from memory" : ""));
            const ReadResult r = ReadAll(c.bytes, size_t{1} << 20, fromMemory);
            EXPECT_TRUE(r.failed);
            // A flipped data byte may still decode, to the wrong text: then
            // the checksum finds it, and the message says so.
            EXPECT_EQ(r.error.rfind(c.error, 0), 0u) << r.error;
        }
    }
}

// A read that finds the data broken hands out none of the bytes it was
// filling: the cut end of a text never looks whole.
TEST(GzipSource, AFailedReadHandsOutNothingOfItsPiece) {
    const std::string text = LongText();
    const std::string cut = Gzip(text).substr(0, 2000);
    std::stringbuf file(cut);
    GzipSource source(file);
    std::istream in(&source);
    std::string buf(text.size(), '\0');
    in.read(buf.data(), static_cast<std::streamsize>(buf.size()));
    EXPECT_TRUE(in.bad());
    EXPECT_EQ(in.gcount(), 0);
    EXPECT_TRUE(source.Compressed());
}

// The input is read in buffers of 256 KiB: a member that ends one byte before
// a buffer's end leaves the next member's magic split over two reads.
TEST(GzipSource, NextMemberSplitOverTwoReads) {
    constexpr size_t kBuffer = size_t{256} << 10;
    // Stored (level 0) members: a short one is its text plus 23 bytes, so a
    // second member fills the first buffer up to one byte short.
    const std::string a(kBuffer - 1000, 'a');
    const std::string first = Gzip(a, 0);
    ASSERT_LT(first.size() + 23, kBuffer - 1);
    const std::string b(kBuffer - 1 - first.size() - 23, 'b');
    const std::string second = Gzip(b, 0);
    ASSERT_EQ(first.size() + second.size(), kBuffer - 1);
    const ReadResult ok = ReadAll(first + second + Gzip("c.com\n"), size_t{1} << 20);
    EXPECT_FALSE(ok.failed) << ok.error;
    EXPECT_TRUE(ok.text == a + b + "c.com\n");
    const ReadResult bad = ReadAll(first + second +
                                       "\x1f"
                                       "x",
                                   size_t{1} << 20);
    EXPECT_TRUE(bad.failed);
    EXPECT_EQ(bad.error, "unexpected data after the compressed data");
}

}  // namespace
}  // namespace velkarn::test
