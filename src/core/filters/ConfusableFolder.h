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

private:
    void Skeleton(std::string_view text, std::string& out) const;

    USpoofChecker* m_checker = nullptr;
};

}  // namespace velkarn
