#pragma once

#include <array>
#include <cstddef>
#include <cstdint>
#include <mutex>
#include <string_view>

#include "core/engine/SerStringArray.h"

namespace velkarn {

class ProfileStore;

// The bytes that separate names in imported text.
class SeparatorSet {
public:
    // The setting's bytes plus CR and LF.
    static SeparatorSet FromSetting(std::string_view tokens);
    // Exactly these bytes (no CR and LF added).
    static SeparatorSet Exactly(std::string_view bytes);
    bool Contains(unsigned char c) const { return c == 0 ? m_bZero : m_class[c] == kSeparator; }

    // How the splitter sees each byte: part of a name, a separator, or the end
    // of the text (the zero byte, whether or not it was given as a separator).
    enum : uint8_t { kNameByte = 0, kSeparator = 1, kEnd = 2 };
    const uint8_t* Classes() const { return m_class.data(); }

private:
    SeparatorSet();
    void Add(std::string_view bytes);

    std::array<uint8_t, 256> m_class{};
    bool m_bZero = false;
};

// The separators of an import: "Text Parse Token String" (read afresh) plus CR and LF.
SeparatorSet DefaultSeparators(const ProfileStore& store);

// Calls onName(std::string_view) for each maximal run of non-separator bytes,
// in order, up to the text's first zero byte. onName returns false to stop.
// Returns the number of names handed out. One pass, no allocation.
template <typename F>
size_t SplitNames(std::string_view text, const SeparatorSet& seps, F&& onName) {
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
