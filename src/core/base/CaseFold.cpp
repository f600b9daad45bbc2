#include "core/base/CaseFold.h"

#include <array>
#include <string>

#include "core/base/Utf8Text.h"

namespace velkarn {

namespace {

// The folded form of a name with a byte above 0x7F, in a buffer on the stack
// for names of ordinary length.
class Folded {
public:
    explicit Folded(std::string_view s) {
        if (!IsValidUtf8(s)) {
            m_view = s;  // compared and hashed with A-Z folded, as ASCII is
            return;
        }
        char* out = m_small.data();
        if (MaxFoldedSize(s.size()) > m_small.size()) {
            m_large.resize(MaxFoldedSize(s.size()));
            out = m_large.data();
        }
        m_view = std::string_view(out, FoldUtf8(s.data(), s.size(), out));
    }
    std::string_view View() const { return m_view; }

private:
    std::array<char, 768> m_small;  // a name of 255 bytes
    std::string m_large;
    std::string_view m_view;
};

}  // namespace

bool EqualsIgnoreCaseWide(std::string_view a, std::string_view b) {
    const Folded fa(a);
    const Folded fb(b);
    return EqualsIgnoreAsciiCase(fa.View(), fb.View());
}

uint64_t FoldedHashWide(std::string_view s) {
    const Folded f(s);
    uint64_t high = 0;
    return AsciiFoldedHash(f.View(), high);
}

}  // namespace velkarn
