#pragma once

#include <array>
#include <cstddef>
#include <cstdint>
#include <mutex>
#include <string>
#include <string_view>

#include "core/input/InputForm.h"
#include "core/input/UrlHost.h"
#include "core/list/SerStringArray.h"

namespace velkarn {

class ProfileStore;

// The bytes that separate names in imported text.
class SeparatorSet {
public:
    // The setting's bytes plus CR and LF; with urls, a URL in the text gives
    // its host name alone ("Import URLs").
    static SeparatorSet FromSetting(std::string_view tokens, bool urls = false);
    // Exactly these bytes (no CR and LF added).
    static SeparatorSet Exactly(std::string_view bytes);
    // The same with these bytes parts of names, never separators.
    SeparatorSet Keeping(std::string_view bytes) const;
    bool Contains(unsigned char c) const { return c == 0 ? m_bZero : m_class[c] == kSeparator; }
    bool Urls() const { return m_urls; }
    // Which owners of a zone read in the same import give names ("Zone
    // Owners"): an import's setting that travels with its separators.
    ZoneOwners Owners() const { return m_owners; }
    void SetOwners(ZoneOwners owners) { m_owners = owners; }
    // The column of a CSV or TSV file that gives the names, by number or by
    // header name ("Import Column"); empty: the input is read by its form.
    const std::string& Column() const { return m_column; }
    void SetColumn(std::string column) { m_column = std::move(column); }

    // How the splitter sees each byte: part of a name, a separator, or the end
    // of the text (the zero byte, whether or not it was given as a separator).
    enum : uint8_t { kNameByte = 0, kSeparator = 1, kEnd = 2 };
    const uint8_t* Classes() const { return m_class.data(); }

private:
    SeparatorSet();
    void Add(std::string_view bytes);

    std::array<uint8_t, 256> m_class{};
    bool m_bZero = false;
    bool m_urls = false;
    ZoneOwners m_owners = ZoneOwners::All;
    std::string m_column;
};

// The separators of an import: "Text Parse Token String" (read afresh) plus CR
// and LF, whether URLs give their host names ("Import URLs"), and which owners
// of a zone give names ("Zone Owners"), and the CSV column ("Import Column").
SeparatorSet DefaultSeparators(const ProfileStore& store);

// Calls onName(std::string_view) for each maximal run of non-separator bytes,
// in order, up to the text's first zero byte, ignoring seps.Urls(). onName
// returns false to stop. Returns the number of names handed out. One pass, no
// allocation.
template <typename F>
size_t SplitPlainNames(std::string_view text, const SeparatorSet& seps, F&& onName) {
    const uint8_t* cls = seps.Classes();
    const auto* p = reinterpret_cast<const unsigned char*>(text.data());
    const unsigned char* const end = p + text.size();
    size_t n = 0;
    for (;;) {
        while (p < end && cls[*p] == SeparatorSet::kSeparator)
            ++p;
        if (p == end || cls[*p] == SeparatorSet::kEnd)
            return n;
        const unsigned char* const start = p++;
        // Names are short, but four bytes per bounds check still pays.
        for (;;) {
            if (end - p >= 4) {
                if (cls[p[0]])
                    break;
                if (cls[p[1]]) {
                    p += 1;
                    break;
                }
                if (cls[p[2]]) {
                    p += 2;
                    break;
                }
                if (cls[p[3]]) {
                    p += 3;
                    break;
                }
                p += 4;
            } else {
                while (p < end && !cls[*p])
                    ++p;
                break;
            }
        }
        ++n;
        if (!onName(std::string_view(reinterpret_cast<const char*>(start),
                                     static_cast<size_t>(p - start))))
            return n;
    }
}

// As SplitPlainNames, but where a name would begin with a URL (see FindUrl),
// the whole URL gives its host, cut at the separators as any text is.
template <typename F>
size_t SplitNamesAndUrls(std::string_view text, const SeparatorSet& seps, F&& onName) {
    const uint8_t* cls = seps.Classes();
    size_t n = 0;
    bool stopped = false;
    auto each = [&](std::string_view name) {
        ++n;
        stopped = !onName(name);
        return !stopped;
    };
    size_t pos = 0;
    while (!stopped) {
        while (pos < text.size() &&
               cls[static_cast<unsigned char>(text[pos])] == SeparatorSet::kSeparator)
            ++pos;
        if (pos == text.size() || cls[static_cast<unsigned char>(text[pos])] == SeparatorSet::kEnd)
            break;
        UrlAt url;
        if (FindUrl(text.substr(pos), cls, url)) {
            // The host's own separators ("a_b.com", "x.com)") cut it as any text.
            SplitPlainNames(url.host, seps, each);
            pos += url.end;
            continue;
        }
        size_t end = pos + 1;
        while (end < text.size() && !cls[static_cast<unsigned char>(text[end])])
            ++end;
        each(text.substr(pos, end - pos));
        pos = end;
    }
    return n;
}

// Cuts the text into names as an import does: SplitPlainNames, or
// SplitNamesAndUrls when URLs give their hosts.
template <typename F>
size_t SplitNames(std::string_view text, const SeparatorSet& seps, F&& onName) {
    if (seps.Urls())
        return SplitNamesAndUrls(text, seps, onName);
    return SplitPlainNames(text, seps, onName);
}

// Asked between names whether the import should stop; told the number added so far.
class ImportObserver {
public:
    virtual ~ImportObserver() = default;
    virtual bool IsCancelled(size_t addedSoFar) = 0;
    // Told after each chunk of an input read from a stream: its bytes taken so
    // far (compressed ones for gzip data).
    virtual void BytesRead(uint64_t /*bytesIn*/) {}
};

// Appends the names of the text to the list in order and returns how many
// were added (a duplicate refused by a no-duplicates list is not counted).
// When lock is given it is held for each small batch of names, never for the
// whole import. The observer, when given, is asked after each small batch
// (kImportBatch names at most) and may stop the import there; the names added
// so far stay.
inline constexpr size_t kImportBatch = 256;
size_t ImportNames(CSerStringArray& target, std::string_view text, const SeparatorSet& seps,
                   std::mutex* lock = nullptr, ImportObserver* observer = nullptr);

}  // namespace velkarn
