/*
 * These tests follow text from raw bytes to UTF-8 names, one layer at a time. TextDecoder is
 * checked first, for dropping byte-order marks and converting UTF-16; then IsUtf8 and NameAsUtf8,
 * which judge and convert a single name. NameStream is then run over plain, UTF-16 and gzip input,
 * and ImportStream fills a list at the end. Most inputs are read in several piece sizes, because
 * the result must not depend on where a read happens to cut a character or a name.
 */
#include <gtest/gtest.h>

#include <iterator>
#include <sstream>
#include <streambuf>
#include <string>
#include <vector>

#include "EncodingUtil.h"
#include "GzipUtil.h"
#include "TestUtil.h"
#include "core/input/ImportNames.h"
#include "core/input/NameEncoding.h"
#include "core/input/NameStream.h"
#include "core/input/StreamImport.h"
#include "core/input/TextDecoder.h"
#include "core/list/SerStringArray.h"

namespace velkarn::test {
namespace {

using Strings = std::vector<std::string>;

// Hands out one byte per read, as a slow pipe may: every mark, code unit and
// surrogate pair is cut across reads.
class TrickleBuf : public std::streambuf {
public:
    explicit TrickleBuf(std::string bytes) : m_bytes(std::move(bytes)) {}

protected:
    // The get area is a single byte inside m_bytes, so the string must stay unchanged while it is
    // read. At the end m_pos stays put, and further calls keep answering eof.
    int_type underflow() override {
        if (m_pos == m_bytes.size())
            return traits_type::eof();
        char* at = m_bytes.data() + m_pos++;
        setg(at, at, at + 1);
        // to_int_type turns byte 0xFF into 255, so it is not mistaken for eof; one of the cases
        // below is that byte alone.
        return traits_type::to_int_type(*at);
    }
    // Gives at most one byte however many are asked for. The base class would loop until n bytes
    // were there and so hide the short reads; here a reader has to go on after a short count and
    // take only 0 as the end.
    std::streamsize xsgetn(char* s, std::streamsize n) override {
        if (n <= 0)
            return 0;
        const int_type c = sbumpc();
        if (traits_type::eq_int_type(c, traits_type::eof()))
            return 0;
        *s = traits_type::to_char_type(c);
        return 1;
    }

private:
    std::string m_bytes;
    size_t m_pos = 0;
};

// The decoder's text read whole (its xsgetn) and byte by byte (underflow, uflow).
Strings DecodedEveryWay(const std::string& bytes) {
    // Four results for each input: whole then trickled, each read once in bulk and once byte by
    // byte.
    Strings out;
    for (const bool trickle : {false, true}) {
        for (const bool byByte : {false, true}) {
            std::istringstream whole(bytes);
            TrickleBuf slow(bytes);
            // The cast gives both branches a common type, as the two buffers are related only
            // through std::streambuf.
            TextDecoder decoder(trickle ? static_cast<std::streambuf&>(slow) : *whole.rdbuf());
            std::istream in(&decoder);
            if (byByte) {
                out.emplace_back(std::istreambuf_iterator<char>(in),
                                 std::istreambuf_iterator<char>());
            } else {
                // Larger than any right answer, since two bytes of UTF-16 become at most three of
                // UTF-8. The read therefore runs into the end of the text, and gcount tells the
                // true length: 6 bytes in the two and three byte case give 5, in a buffer of 28.
                std::string text(bytes.size() * 2 + 16, '\0');
                in.read(text.data(), static_cast<std::streamsize>(text.size()));
                text.resize(static_cast<size_t>(in.gcount()));
                out.push_back(text);
            }
        }
    }
    return out;
}

TEST(TextDecoder, AMarkSaysHowTheTextIsEncodedWhateverTheReads) {
    const std::string fffd = "\xEF\xBF\xBD";
    const std::string grin = "\xF0\x9F\x98\x80";  // U+1F600, a surrogate pair in UTF-16
    // The pair 3D D8 00 DE holds the units D83D and DE00: 0x10000 + (0x3D << 10) + 0x200 =
    // 0x1F600. Each surrogate without its partner and each odd last byte costs one U+FFFD, so a
    // high surrogate followed by a single byte gives two.
    const struct {
        const char* what;
        std::string bytes;
        std::string utf8;
    } cases[] = {
        {"no mark", "a.com\n", "a.com\n"},
        {"empty", "", ""},
        {"utf-8 mark", Bytes({0xEF, 0xBB, 0xBF}) + "a.com", "a.com"},
        {"utf-8 mark alone", Bytes({0xEF, 0xBB, 0xBF}), ""},
        {"the start of a mark is text", Bytes({0xEF, 0xBB, 'x'}), Bytes({0xEF, 0xBB, 'x'})},
        {"one byte", Bytes({0xFF}), Bytes({0xFF})},
        {"a mark further on is text", "a" + Bytes({0xEF, 0xBB, 0xBF}),
         "a" + Bytes({0xEF, 0xBB, 0xBF})},
        {"utf-16le", Bytes({0xFF, 0xFE, 'a', 0, '.', 0, 'c', 0, '\r', 0, '\n', 0}), "a.c\r\n"},
        {"utf-16be", Bytes({0xFE, 0xFF, 0, 'a', 0, '.', 0, 'c'}), "a.c"},
        {"utf-16le mark alone", Bytes({0xFF, 0xFE}), ""},
        {"utf-16le, two and three bytes", Bytes({0xFF, 0xFE, 0xE9, 0, 0xAC, 0x20}),
         "\xC3\xA9\xE2\x82\xAC"},
        {"utf-16le pair", Bytes({0xFF, 0xFE, 0x3D, 0xD8, 0x00, 0xDE, 'x', 0}), grin + "x"},
        {"utf-16be pair", Bytes({0xFE, 0xFF, 0xD8, 0x3D, 0xDE, 0x00}), grin},
        {"a second mark is a character", Bytes({0xFF, 0xFE, 0xFF, 0xFE}),
         Bytes({0xEF, 0xBB, 0xBF})},
        {"high surrogate, then a letter", Bytes({0xFF, 0xFE, 0x3D, 0xD8, 'a', 0}), fffd + "a"},
        {"two highs, then a low", Bytes({0xFF, 0xFE, 0x3D, 0xD8, 0x3D, 0xD8, 0x00, 0xDE}),
         fffd + grin},
        {"low surrogate alone", Bytes({0xFF, 0xFE, 0x00, 0xDE, 'a', 0}), fffd + "a"},
        {"high surrogate at the end", Bytes({0xFF, 0xFE, 'a', 0, 0x3D, 0xD8}), "a" + fffd},
        {"odd last byte", Bytes({0xFF, 0xFE, 'a', 0, 'b'}), "a" + fffd},
        {"odd last byte after a high", Bytes({0xFE, 0xFF, 0xD8, 0x3D, 0xDE}), fffd + fffd},
    };
    for (const auto& c : cases) {
        SCOPED_TRACE(c.what);
        for (const std::string& got : DecodedEveryWay(c.bytes))
            EXPECT_EQ(Hex(got), Hex(c.utf8));
    }
}

TEST(TextDecoder, LongUtf16TextIsConvertedAcrossItsPieces) {
    // Past the decoder's 64 KiB pieces, with pairs and odd offsets at every place.
    std::string utf8;
    // Two line shapes and numbers of growing width keep shifting where a pair falls. The text
    // comes to over 600,000 bytes of UTF-16, so it spans several pieces.
    for (int i = 0; i < 30000; ++i)
        utf8 += i % 3 ? "n" + std::to_string(i) + ".com\n" : "caf\xC3\xA9\xF0\x9F\x98\x80.fr\n";
    for (const char* form : {"UTF-16LE", "UTF-16BE"}) {
        SCOPED_TRACE(form);
        // form[6] is the L or B of the name. The mark is put in front by hand, because iconv
        // writes none when the byte order is named.
        const std::string mark = form[6] == 'L' ? Bytes({0xFF, 0xFE}) : Bytes({0xFE, 0xFF});
        const std::string bytes = mark + Iconv("UTF-8", form, utf8);
        std::istringstream raw(bytes);
        TextDecoder decoder(*raw.rdbuf());
        std::istream in(&decoder);
        // The extra parentheses keep this from being parsed as a function declaration.
        const std::string got((std::istreambuf_iterator<char>(in)),
                              std::istreambuf_iterator<char>());
        // Compared inside EXPECT_TRUE, so a mismatch does not print both long texts.
        EXPECT_TRUE(got == utf8);
        EXPECT_EQ(decoder.Found(),
                  form[6] == 'L' ? TextDecoder::Encoding::Utf16Le : TextDecoder::Encoding::Utf16Be);
    }
}

TEST(NameEncoding, OnlyWellFormedUtf8IsKept) {
    // The refused rows sit just outside the limits: E0 9F BF would decode to U+07FF, which fits in
    // two bytes, F0 8F BF BF to U+FFFF, which fits in three, ED A0 80 to U+D800 and F4 90 80 80 to
    // U+110000.
    const struct {
        std::string bytes;
        bool utf8;
    } cases[] = {
        {"shop.com", true},
        {"caf\xC3\xA9.fr", true},
        {"\xE2\x82\xAC\xF0\x9F\x98\x80\xF4\x8F\xBF\xBF", true},  // up to U+10FFFF
        {"\xED\x9F\xBF\xEE\x80\x80", true},                      // either side of the surrogates
        {"caf\xE9.fr", false},
        {"\xC3", false},  // cut short
        {"\xE2\x82", false},
        {"\xC0\xAF", false},  // overlong
        {"\xE0\x9F\xBF", false},
        {"\xF0\x8F\xBF\xBF", false},
        {"\xED\xA0\x80", false},      // a surrogate
        {"\xF4\x90\x80\x80", false},  // past U+10FFFF
        {"\xF5\x80\x80\x80", false},
        {"\x80", false},  // a tail alone
        {"\xC3\xA9\xA9", false},
    };
    for (const auto& c : cases) {
        EXPECT_EQ(IsUtf8(c.bytes), c.utf8) << Hex(c.bytes);
        std::string buffer;
        const std::string_view got = NameAsUtf8(c.bytes, buffer);
        // A name kept is not copied.
        EXPECT_EQ(got.data() == c.bytes.data(), c.utf8) << Hex(c.bytes);
        // Holds for both outcomes: a kept name was valid already, and a converted one must have
        // become so.
        EXPECT_TRUE(IsUtf8(got)) << Hex(c.bytes);
    }
}

TEST(NameEncoding, OtherBytesAreReadAsWindows1252) {
    for (int b = 0x80; b <= 0xFF; ++b) {
        SCOPED_TRACE(b);
        // Between two ASCII letters a byte from 0x80 up is either a lead without its tail or a
        // tail without its lead, so the name is never valid UTF-8 and has to be converted.
        const std::string name = "a" + Bytes({b}) + "z";
        std::string buffer;
        const std::string got(NameAsUtf8(name, buffer));
        // The five bytes Windows-1252 leaves undefined become C1 controls, as
        // Windows converts them; glibc refuses them.
        const bool undefined = b == 0x81 || b == 0x8D || b == 0x8F || b == 0x90 || b == 0x9D;
        // Code points 0x80 to 0xBF are written as C2 and then the same byte, so 0x81 becomes C2
        // 81; all five undefined bytes lie in that range.
        const std::string expected =
            undefined ? "a" + Bytes({0xC2, b}) + "z" : Iconv("CP1252", "UTF-8", name);
        EXPECT_EQ(Hex(got), Hex(expected));
    }
    std::string buffer;
    EXPECT_EQ(NameAsUtf8("caf\xE9.fr", buffer), "caf\xC3\xA9.fr");
}

SeparatorSet Seps() {
    // Only blank and comma are listed, yet the tests below expect names to be cut at line ends as
    // well.
    return SeparatorSet::FromSetting(" ,");
}

Strings StreamNames(const std::string& bytes, size_t chunk, InputForm* form = nullptr) {
    std::istringstream raw(bytes);
    NameStream source(*raw.rdbuf(), InputForm::Detect);
    const SeparatorSet seps = Seps();
    NameReader text(seps, chunk);
    ZoneReader zone(chunk);
    Strings names;
    // Each name is copied out in the callback, as the view may not outlast it. The check is an
    // EXPECT because ASSERT cannot be used in a function that returns a value.
    EXPECT_TRUE(source.Read(text, zone, [&](std::string_view n) { names.emplace_back(n); }));
    if (form)
        *form = source.Form();
    return names;
}

TEST(NameStream, EveryEncodingGivesTheSameNames) {
    const std::string text =
        "bomfirst.com\r\ncaf\xC3\xA9.fr b\xF0\x9F\x98\x80.net\r\nbomfirst.com\n";
    // The first name comes again at the end: a mark left on the first would make the two differ.
    const Strings names = {"bomfirst.com", "caf\xC3\xA9.fr", "b\xF0\x9F\x98\x80.net",
                           "bomfirst.com"};
    const std::string le = Utf16Le(text);
    const struct {
        const char* what;
        std::string bytes;
    } cases[] = {
        {"utf-8", text},
        {"utf-8 with its mark", Bytes({0xEF, 0xBB, 0xBF}) + text},
        {"utf-16le", le},
        {"utf-16be", Bytes({0xFE, 0xFF}) + Iconv("UTF-8", "UTF-16BE", text)},
        {"gzip of utf-16le", Gzip(le)},
        {"gzip of utf-8 with its mark", Gzip(Bytes({0xEF, 0xBB, 0xBF}) + text)},
    };
    for (const auto& c : cases) {
        // Five bytes is shorter than each of these names, the shortest having 8, so all of them
        // are cut across chunks; the other size holds the whole text at once.
        for (size_t chunk : {size_t{5}, size_t{1} << 20}) {
            SCOPED_TRACE(std::string(c.what) + ", chunk " + std::to_string(chunk));
            EXPECT_EQ(StreamNames(c.bytes, chunk), names);
        }
    }
}

TEST(NameStream, EachNameNotInUtf8IsReadAsWindows1252) {
    // A file saved in the ANSI code page; a UTF-8 name beside it stays as it is.
    const std::string ansi = "caf\xE9.fr \x80uro.com,na\xC3\xAFve.com plain.com \x93q\x94.net";
    // The choice is made for each name: the lone E9 becomes C3 A9, while the C3 AF of the third
    // name is kept. Converting the whole text would have turned that into C3 83 C2 AF.
    const Strings expected = {"caf\xC3\xA9.fr", "\xE2\x82\xACuro.com", "na\xC3\xAFve.com",
                              "plain.com", "\xE2\x80\x9Cq\xE2\x80\x9D.net"};
    for (size_t chunk : {size_t{3}, size_t{1} << 20}) {
        SCOPED_TRACE(chunk);
        EXPECT_EQ(StreamNames(ansi, chunk), expected);
        EXPECT_EQ(StreamNames(Gzip(ansi), chunk), expected);
    }
    // The first byte that is not ASCII far into the text, past the first
    // part read and the part the form is decided on.
    std::string late;
    // These names make 208,890 bytes of plain ASCII before the first other byte.
    for (int i = 0; i < 20000; ++i)
        late += "n" + std::to_string(i) + ".com ";
    late += "caf\xE9.fr na\xC3\xAFve.com";
    for (size_t chunk : {size_t{3}, size_t{1} << 20}) {
        const Strings names = StreamNames(late, chunk);
        // An ASSERT, since the indexes below rely on the count: 20,000 numbered names and the two
        // added after them.
        ASSERT_EQ(names.size(), 20002u);
        EXPECT_EQ(names[0], "n0.com");
        EXPECT_EQ(names[20000], "caf\xC3\xA9.fr");
        EXPECT_EQ(names[20001], "na\xC3\xAFve.com");
    }
    // A zone's owners too, and the form is told from the converted text.
    const std::string zone = "$ORIGIN example.\ncaf\xE9 IN A 1.2.3.4\n";
    InputForm form = InputForm::Detect;
    EXPECT_EQ(StreamNames(zone, 1 << 20, &form), Strings{"caf\xC3\xA9.example"});
    EXPECT_EQ(form, InputForm::Zone);
    const std::string zone16 = Utf16Le("$TTL 60\nshop IN A 1.2.3.4\n");
    EXPECT_EQ(StreamNames(zone16, 1 << 20, &form), Strings{"shop"});
    EXPECT_EQ(form, InputForm::Zone);
}

TEST(StreamImport, AByteOrderMarkIsNoPartOfTheFirstName) {
    // The list refuses duplicates: with the mark kept, the first name was a second one.
    const std::string text = "bomfirst.com\r\nbomfirst.com\r\n";
    for (const std::string& bytes : {Bytes({0xEF, 0xBB, 0xBF}) + text, Utf16Le(text)}) {
        CSerStringArray list(true);
        std::istringstream raw(bytes);
        // The second line is refused as a duplicate, which is no reason to stop: stop remains None
        // and added counts one.
        const StreamImportResult r = ImportStream(list, *raw.rdbuf(), InputForm::Detect, Seps());
        EXPECT_EQ(r.stop, StreamImportResult::Stop::None);
        EXPECT_EQ(r.added, 1u);
        ASSERT_EQ(list.GetSize(), 1u);
        EXPECT_EQ(list.GetItem(0), "bomfirst.com");
    }
}

}  // namespace
}  // namespace velkarn::test
