#include <gtest/gtest.h>

#include <cstdint>
#include <istream>
#include <random>
#include <sstream>
#include <string>
#include <vector>

#include "GzipUtil.h"
#include "core/base/FaultInjection.h"
#include "core/input/GzipSource.h"
#include "core/input/HostsReader.h"
#include "core/input/ImportNames.h"
#include "core/input/NameReader.h"
#include "core/input/NameStream.h"
#include "core/input/ZoneReader.h"

namespace velkarn::test {
namespace {

// A stream buffer over bytes that counts what its reader has taken.
class CountingBytes : public std::streambuf {
public:
    explicit CountingBytes(std::string bytes) : m_bytes(std::move(bytes)) {}
    uint64_t Taken() const { return m_at; }

protected:
    std::streamsize xsgetn(char* dst, std::streamsize n) override {
        const size_t take = std::min(static_cast<size_t>(n), m_bytes.size() - m_at);
        m_bytes.copy(dst, take, m_at);
        m_at += take;
        return static_cast<std::streamsize>(take);
    }
    int_type underflow() override { return traits_type::eof(); }

private:
    std::string m_bytes;
    size_t m_at = 0;
};

struct Ahead {
    size_t chunkBytes = 0;  // 0: inflated as it is read
    size_t chunks = 0;
};

struct ReadResult {
    std::string text;
    bool failed = false;
    std::string error;
    bool ahead = false;
};

ReadResult ReadAll(const std::string& bytes, size_t piece, Ahead ahead) {
    std::stringbuf file(bytes);
    GzipSource source(file);
    if (ahead.chunkBytes > 0)
        source.InflateAhead(ahead.chunkBytes, ahead.chunks);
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
    r.ahead = source.InflatingAhead();
    return r;
}

std::string LongText() {
    std::string text;
    for (int i = 0; i < 60000; ++i)
        text += "name" + std::to_string(i * 7919 % 100003) + ".example\n";
    return text;
}

// Bytes no compressor can shrink: the compressed data is as long as they are.
std::string RandomBytes(size_t n) {
    std::mt19937 random(42);
    std::string bytes(n, '\0');
    for (char& c : bytes)
        c = static_cast<char>(random());
    return bytes;
}

const Ahead kShapes[] = {
    {1000, 2},  // many small chunks, the fewest slots
    {4093, 3},  // chunks that end inside names and members
    {GzipSource::kAheadChunkBytes, GzipSource::kAheadChunks},  // as the run has them
};

// Inflated ahead, in chunks of any size, the text is what inflating it as it
// is read gives, for one member or several; plain bytes are passed through
// on the reading thread.
TEST(GzipInflateAhead, GivesTheTextOfReadingAsItInflates) {
    const std::string longText = LongText();
    const struct {
        const char* what;
        std::string bytes;
        std::string text;
        bool compressed;
    } cases[] = {
        {"plain", "a.com\nb.com\n", "a.com\nb.com\n", false},
        {"plain, empty", "", "", false},
        {"plain, long", longText, longText, false},
        {"one member", Gzip("a.com\nb.com\n"), "a.com\nb.com\n", true},
        {"empty member", Gzip(""), "", true},
        {"long member", Gzip(longText), longText, true},
        {"stored, not compressed", Gzip(longText, 0), longText, true},
        {"three members, one empty", Gzip(longText) + Gzip("") + Gzip("z.com"), longText + "z.com",
         true},
    };
    for (const auto& c : cases) {
        for (const Ahead& shape : kShapes) {
            for (const size_t piece : {size_t{1} << 20, size_t{4093}, size_t{1}}) {
                SCOPED_TRACE(std::string(c.what) + ", chunks of " +
                             std::to_string(shape.chunkBytes) + ", pieces of " +
                             std::to_string(piece));
                const ReadResult r = ReadAll(c.bytes, piece, shape);
                EXPECT_FALSE(r.failed) << r.error;
                EXPECT_EQ(r.error, "");
                EXPECT_EQ(r.ahead, c.compressed);
                EXPECT_TRUE(r.text == c.text) << r.text.size() << " bytes, not " << c.text.size();
            }
        }
    }
}

// Broken data fails the read with the message the read on one thread gives,
// once the chunks before the broken one have been handed out; none of the
// broken chunk's bytes come out (read a chunk at a time, each read is one).
TEST(GzipInflateAhead, BrokenDataFailsAsReadingAsItInflatesDoes) {
    const std::string text = LongText();
    const std::string good = Gzip(text);
    auto flipped = [&good](size_t at) {
        std::string b = good;
        b[at] = static_cast<char>(b[at] ^ 0x55);
        return b;
    };
    const struct {
        const char* what;
        std::string bytes;
        bool goodBefore;  // the text before the failure is the real one
    } cases[] = {
        {"magic only", "\x1f\x8b", true},
        {"cut in the data", good.substr(0, good.size() / 2), true},
        {"corrupt data", flipped(good.size() / 2), false},
        {"wrong checksum", flipped(good.size() - 6), false},
        {"second member cut", good + good.substr(0, 100), true},
        {"text after a member", good + "more.com\n", true},
    };
    for (const auto& c : cases) {
        const ReadResult asRead = ReadAll(c.bytes, size_t{1} << 20, {});
        ASSERT_TRUE(asRead.failed) << c.what;
        for (const Ahead& shape : kShapes) {
            SCOPED_TRACE(std::string(c.what) + ", chunks of " + std::to_string(shape.chunkBytes));
            const ReadResult r = ReadAll(c.bytes, shape.chunkBytes, shape);
            EXPECT_TRUE(r.failed);
            EXPECT_TRUE(r.ahead);
            EXPECT_EQ(r.error, asRead.error);
            EXPECT_EQ(r.text.size() % shape.chunkBytes, 0u);
            EXPECT_LT(r.text.size(), 2 * text.size());
            if (c.goodBefore) {
                EXPECT_TRUE((text + text).compare(0, r.text.size(), r.text) == 0);
            }
        }
    }
}

// The thread inflates no more than its chunks ahead of the reader, and ends
// with the source whenever the reader stops: after the first byte, mid-way,
// or at the zero byte that ends a text (nothing after it is read, so broken
// data after it is never told).
TEST(GzipInflateAhead, InflatesOnlyAFewChunksAheadAndEndsWithTheReader) {
    const std::string text = RandomBytes(size_t{8} << 20);
    const std::string gz = Gzip(text, 1);
    ASSERT_GE(gz.size(), text.size());
    constexpr size_t kChunk = size_t{64} << 10;
    constexpr size_t kChunks = 3;
    // The chunks, one being filled, and one input buffer of the inflater's
    // (256 KiB) with one more taken while a chunk fills.
    constexpr uint64_t kMostAhead = (kChunks + 1) * kChunk + (size_t{512} << 10);
    for (const size_t readFirst : {size_t{1}, size_t{3} << 20}) {
        SCOPED_TRACE("the reader stops after " + std::to_string(readFirst) + " bytes");
        CountingBytes file(gz);
        {
            GzipSource source(file);
            source.InflateAhead(kChunk, kChunks);
            std::istream in(&source);
            std::string buf(readFirst, '\0');
            in.read(buf.data(), static_cast<std::streamsize>(buf.size()));
            ASSERT_EQ(static_cast<size_t>(in.gcount()), readFirst);
            EXPECT_TRUE(buf == text.substr(0, readFirst));
            EXPECT_TRUE(source.InflatingAhead());
        }
        // The source is gone and its thread with it: what was taken stays.
        EXPECT_GE(file.Taken(), readFirst * gz.size() / text.size());
        EXPECT_LE(file.Taken(), readFirst + kMostAhead);
    }

    // A text that ends at a zero byte, then broken data far beyond the
    // chunks of the run's reading. A form this thread parses is inflated
    // ahead, from the first read or from when the form is known; text is not.
    const std::string beyond = Gzip(RandomBytes(size_t{24} << 20), 1) + "not gzip";
    std::string longZone = "$ORIGIN com.\n";
    std::vector<std::string> longZoneNames;
    for (int i = 0; i < 6000; ++i) {
        longZone += "owner" + std::to_string(i) + "\tin\tns\tns1.host.net.\n";
        longZoneNames.push_back("owner" + std::to_string(i) + ".com");
    }
    ASSERT_GT(longZone.size(), NameStream::kDetectBytes);
    const std::vector<std::string> ab = {"a.com", "b.com"};
    const struct {
        const char* what;
        InputForm form;
        std::string text;
        std::vector<std::string> names;
        bool ahead;
    } cases[] = {
        {"zone", InputForm::Zone, "$ORIGIN com.\na\tin\tns\tx.\nb\tin\tns\tx.\n", ab, true},
        {"hosts", InputForm::Hosts, "0.0.0.0 a.com\n0.0.0.0 b.com\n", ab, true},
        {"text", InputForm::Text, "a.com\nb.com\n", ab, false},
        {"zone told from its start", InputForm::Detect, longZone, longZoneNames, true},
    };
    for (const auto& c : cases) {
        SCOPED_TRACE(c.what);
        const std::string bytes = Gzip(c.text + std::string(1, '\0')) + beyond;
        CountingBytes file(bytes);
        std::vector<std::string> read;
        {
            NameStream stream(file, c.form);
            stream.InflateAhead();
            const SeparatorSet seps = SeparatorSet::FromSetting("");
            NameReader reader(seps);
            ZoneReader zone;
            EXPECT_TRUE(stream.Read(reader, zone,
                                    [&read](std::string_view name) { read.emplace_back(name); }));
            EXPECT_EQ(stream.Error(), "");
            EXPECT_EQ(stream.InflatingAhead(), c.ahead);
        }
        EXPECT_TRUE(read == c.names) << read.size() << " names";
        EXPECT_LT(file.Taken(), bytes.size() / 2);
    }
}

// Where the system has no thread to give, the data is inflated on the
// reading thread, as it always was: the same text, the same failure.
TEST(GzipInflateAhead, WithoutAThreadInflatesOnTheReadingThread) {
    const std::string text = LongText();
    const std::string gz = Gzip(text) + Gzip("z.com\n");
    const std::string cut = gz.substr(0, gz.size() / 2);
    const ReadResult cutAsRead = ReadAll(cut, 4093, {});
    ASSERT_TRUE(cutAsRead.failed);
    for (const Ahead& shape : kShapes) {
        SCOPED_TRACE("chunks of " + std::to_string(shape.chunkBytes));
        // A fault is due once: the next thread start fails.
        velkarn::testing::InjectFault(FaultSite::ThreadStart, 0);
        const ReadResult r = ReadAll(gz, 4093, shape);
        velkarn::testing::InjectFault(FaultSite::ThreadStart, 0);
        const ReadResult broken = ReadAll(cut, 4093, shape);
        velkarn::testing::InjectFault(FaultSite::ThreadStart, -1);
        EXPECT_FALSE(r.ahead);
        EXPECT_FALSE(r.failed) << r.error;
        EXPECT_TRUE(r.text == text + "z.com\n");
        EXPECT_FALSE(broken.ahead);
        EXPECT_TRUE(broken.failed);
        EXPECT_EQ(broken.error, cutAsRead.error);
        EXPECT_TRUE(broken.text == cutAsRead.text);
    }
}

}  // namespace
}  // namespace velkarn::test
