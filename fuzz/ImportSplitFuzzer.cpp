#include <cstddef>
#include <cstdint>
#include <sstream>
#include <string>
#include <string_view>
#include <vector>

#include "core/base/CaseFold.h"
#include "core/input/ImportNames.h"
#include "core/input/ListAppender.h"
#include "core/input/NameReader.h"
#include "core/list/SerStringArray.h"

// Cuts any bytes into names as an import does, at any separators: whole, as
// ImportNames into both kinds of list, and streamed in small chunks as the
// command-line tool reads (with long names given up past a length). Each is
// checked against a plain byte-by-byte splitter.
//
// Input: byte 0 = separator count (bits 0-2), CR LF added (bit 3), give-up
// length / 8 (bits 4-7, 0 for none); byte 1 = chunk size - 2 (mod 64); then
// the separator bytes, then the text.

namespace {

#define VELKARN_CHECK(c)      \
    do {                      \
        if (!(c))             \
            __builtin_trap(); \
    } while (false)

std::vector<std::string_view> PlainSplit(std::string_view text, const bool (&sep)[256]) {
    std::vector<std::string_view> names;
    size_t start = 0;
    bool inName = false;
    for (size_t i = 0; i <= text.size(); ++i) {
        const bool end = i == text.size() || text[i] == '\0';
        if (end || sep[static_cast<unsigned char>(text[i])]) {
            if (inName)
                names.push_back(text.substr(start, i - start));
            inName = false;
            if (end)
                break;
        } else if (!inName) {
            inName = true;
            start = i;
        }
    }
    return names;
}

}  // namespace

extern "C" int LLVMFuzzerTestOneInput(const uint8_t* data, size_t size) {
    using namespace velkarn;
    if (size < 2)
        return 0;
    const size_t sepCount = data[0] & 7;
    const bool withCrLf = (data[0] & 8) != 0;
    const size_t giveUpAt = size_t{(data[0] >> 4) & 15u} * 8;
    const size_t chunk = 2 + data[1] % 64;
    if (size < 2 + sepCount)
        return 0;
    const std::string_view sepBytes(reinterpret_cast<const char*>(data + 2), sepCount);
    const std::string_view text(reinterpret_cast<const char*>(data + 2 + sepCount),
                                size - 2 - sepCount);

    const SeparatorSet seps =
        withCrLf ? SeparatorSet::FromSetting(sepBytes) : SeparatorSet::Exactly(sepBytes);
    bool isSep[256] = {};
    for (const char c : sepBytes)
        isSep[static_cast<unsigned char>(c)] = true;
    if (withCrLf)
        isSep['\r'] = isSep['\n'] = true;
    const std::vector<std::string_view> expected = PlainSplit(text, isSep);

    std::vector<std::string_view> split;
    SplitNames(text, seps, [&split](std::string_view n) {
        split.push_back(n);
        return true;
    });
    VELKARN_CHECK(split == expected);

    // The input list keeps every name; a list without duplicates the first of
    // names equal ignoring case.
    CSerStringArray all(false);
    CSerStringArray unique(true);
    VELKARN_CHECK(ImportNames(all, text, seps) == expected.size());
    const size_t added = ImportNames(unique, text, seps);
    VELKARN_CHECK(all.GetSize() == expected.size());
    for (size_t i = 0; i < expected.size(); ++i)
        VELKARN_CHECK(all.ItemView(i) == expected[i]);
    std::vector<std::string_view> firsts;
    for (const std::string_view n : expected) {
        bool seen = false;
        for (const std::string_view f : firsts)
            seen = seen || EqualsIgnoreCase(f, n);
        if (!seen)
            firsts.push_back(n);
    }
    VELKARN_CHECK(added == firsts.size() && unique.GetSize() == firsts.size());
    for (size_t i = 0; i < firsts.size(); ++i) {
        VELKARN_CHECK(unique.ItemView(i) == firsts[i]);
        VELKARN_CHECK(unique.FindName(firsts[i]) == static_cast<int64_t>(i));
    }

    // Streamed: the same names, but for long ones given up as they grew.
    std::istringstream in{std::string(text)};
    NameReader reader(seps, chunk);
    size_t givenUp = 0;
    size_t gathered = 0;
    if (giveUpAt) {
        reader.SetLongNameCheck([&](std::string_view part, bool first) {
            if (first)
                gathered = 0;
            gathered += part.size();
            if (gathered <= giveUpAt)
                return true;
            ++givenUp;
            return false;
        });
    }
    std::vector<std::string> streamed;
    VELKARN_CHECK(reader.Read(in, [&](std::string_view n) { streamed.emplace_back(n); }));
    size_t next = 0;
    size_t skipped = 0;
    for (const std::string_view n : expected) {
        if (next < streamed.size() && streamed[next] == n) {
            ++next;
            continue;
        }
        VELKARN_CHECK(giveUpAt && n.size() > giveUpAt);
        ++skipped;
    }
    VELKARN_CHECK(next == streamed.size() && skipped == givenUp);
    // Nothing of a long name is kept once it has been handed out.
    VELKARN_CHECK(reader.BufferBytes() <= chunk);

    // Streamed as the saving import reads: each chunk's whole names handed as
    // text to an appender on a thread of its own, which cuts them there.
    if (!seps.Urls()) {
        std::istringstream again{std::string(text)};
        NameReader hooked(seps, chunk);
        if (giveUpAt) {
            hooked.SetLongNameCheck([&](std::string_view part, bool first) {
                if (first)
                    gathered = 0;
                gathered += part.size();
                return gathered <= giveUpAt;
            });
        }
        CSerStringArray list(false);
        ListAppender appender(list, true);
        hooked.SetWholeNamesHook([&](std::string_view whole) { appender.AddText(whole, seps); });
        VELKARN_CHECK(hooked.Read(again, [&](std::string_view n) { appender.Add(n); }));
        appender.Finish();
        VELKARN_CHECK(list.GetSize() == streamed.size());
        for (size_t i = 0; i < streamed.size(); ++i)
            VELKARN_CHECK(list.ItemView(i) == streamed[i]);
    }
    return 0;
}
