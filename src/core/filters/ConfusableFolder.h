#pragma once

#include <string>
#include <string_view>

struct USpoofChecker;

namespace velkarn {

// Folds a case-folded text to a form in which characters that look alike
// are one: first, for a text beyond ASCII, Unicode's confusable skeleton
// (ICU's spoof checker: Cyrillic а is a, ρ is p, m becomes rn), its capitals
// lower-cased; then, for every text, this map of ASCII lookalikes, applied
// left to right:
//   0 -> o   1 -> l   rn -> m   vv -> w   cl -> d
// Texts that are all ASCII never reach ICU, which costs far more per call.
// ICU's checks that take a const checker are safe to call from several
// threads at once, so one folder serves every worker of a run.
class ConfusableFolder {
public:
    ConfusableFolder();
    ~ConfusableFolder();
    ConfusableFolder(const ConfusableFolder&) = delete;
    ConfusableFolder& operator=(const ConfusableFolder&) = delete;

    // The folded form of text into out. A text that is not valid UTF-8 gets
    // the ASCII map alone.
    void Fold(std::string_view text, std::string& out) const;
    // The same, taking the skeleton even of an ASCII text: what a word
    // compares against once a name beyond ASCII has been folded.
    void FoldAsUnicode(std::string_view text, std::string& out) const;

    // The ASCII map alone.
    static void FoldAscii(std::string_view text, std::string& out);

    // The text with each label that starts with "xn--" replaced by what its
    // punycode spells, case-folded; a label that does not decode stays as it
    // is. False (and out left as it was) when no label changed.
    static bool DecodePunycode(std::string_view text, std::string& out);
    // The text in compatibility decomposition (NFKD) without its combining
    // marks, so an accented letter is its base letter (pãypâl: paypal, ﬁ:
    // fi). False (and out left as it was) when that changes nothing; an
    // ASCII text or one that is not UTF-8 never changes.
    bool StripMarks(std::string_view text, std::string& out) const;

private:
    void Skeleton(std::string_view text, std::string& out) const;

    USpoofChecker* m_checker = nullptr;
    const void* m_nfkd = nullptr;  // ICU's normalizer, owned by ICU
};

}  // namespace velkarn
