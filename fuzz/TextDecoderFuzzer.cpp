#include <cstddef>
#include <cstdint>
#include <istream>
#include <iterator>
#include <sstream>
#include <streambuf>
#include <string>
#include <string_view>
#include <vector>

#include "core/input/ImportNames.h"
#include "core/input/NameEncoding.h"
#include "core/input/TextDecoder.h"
#include "core/storage/Settings.h"

// Reads any bytes through TextDecoder from a stream buffer that gives them
// whole and from one that gives one byte per read: both must give the same
// text; UTF-16 (a text with its mark) must come out as valid UTF-8, anything
// else unchanged but for a UTF-8 mark. Every name, as NameAsUtf8 gives it, is
// valid UTF-8, and a valid one is not copied. Cut with "Import URLs" at the
// default separators, the names are never empty and hold no separator.
//
// Input: any bytes.

namespace {

#define VELKARN_CHECK(c)      \
    do {                      \
        if (!(c))             \
            __builtin_trap(); \
    } while (false)

class TrickleBuf : public std::streambuf {
public:
    explicit TrickleBuf(std::string_view bytes) : m_bytes(bytes) {}

protected:
    int_type underflow() override {
        if (m_pos == m_bytes.size())
            return traits_type::eof();
        char* at = m_bytes.data() + m_pos++;
        setg(at, at, at + 1);
        return traits_type::to_int_type(*at);
    }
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

std::string Decoded(std::streambuf& from) {
    velkarn::TextDecoder decoder(from);
    std::istream in(&decoder);
    return std::string(std::istreambuf_iterator<char>(in), std::istreambuf_iterator<char>());
}

}  // namespace

extern "C" int LLVMFuzzerTestOneInput(const uint8_t* data, size_t size) {
    using namespace velkarn;
    const std::string_view bytes(reinterpret_cast<const char*>(data), size);

    std::stringbuf whole{std::string(bytes)};
    TrickleBuf trickle(bytes);
    const std::string text = Decoded(whole);
    VELKARN_CHECK(Decoded(trickle) == text);
    const std::string_view head = bytes.substr(0, 3);
    if (head.substr(0, 2) == "\xFF\xFE" || head.substr(0, 2) == "\xFE\xFF")
        VELKARN_CHECK(IsUtf8(text));
    else if (head == "\xEF\xBB\xBF")
        VELKARN_CHECK(text == bytes.substr(3));
    else
        VELKARN_CHECK(text == bytes);

    std::string buffer;
    const std::string_view name = NameAsUtf8(bytes, buffer);
    VELKARN_CHECK(IsUtf8(name));
    VELKARN_CHECK((name.data() == bytes.data()) == IsUtf8(bytes));

    const SeparatorSet seps = SeparatorSet::FromSetting(settings::kDefaultTokens, true);
    SplitNames(bytes, seps, [&seps](std::string_view n) {
        VELKARN_CHECK(!n.empty());
        for (const char c : n)
            VELKARN_CHECK(c != '\0' && !seps.Contains(static_cast<unsigned char>(c)));
        return true;
    });
    return 0;
}
