#pragma once

#include <array>
#include <cstdint>
#include <memory>
#include <string>
#include <string_view>
#include <vector>

namespace velkarn {

// The words of a dictionary, as the dictionary words filter splits labels
// into them: case-folded, each of at least a minimum number of characters
// (so that "a" and "i" do not let every label through), and only words made
// of letters and digits (a word list's "aaron's" could never be part of a
// host name). Held in a trie, so a label is split by walking it from each
// place a split may start, as far as some word goes. Never changes after construction; threads may
// share it.
class Dictionary {
public:
    // The system's English word list, used when the setting names no file.
    static constexpr std::string_view kSystemFile = "/usr/share/dict/american-english";

    struct LoadResult {
        std::shared_ptr<const Dictionary> dictionary;  // null on failure
        std::string error;                             // one line naming the file
    };
    // Reads a word list, one word a line, as every file the program reads for
    // the user is read (InputFile): gzip data is unpacked, a byte-order mark
    // says the encoding (UTF-8 or UTF-16), a line that is not UTF-8 is read
    // as Windows-1252; a named pipe or a device is refused. A file that
    // cannot be read or that holds no word the filter can use is a failure,
    // never an empty dictionary that would reject every name unexplained.
    static LoadResult Load(const std::string& file, int minLength);

    Dictionary(const std::vector<std::string>& words, int minLength);

    // Distinct words kept.
    size_t WordCount() const { return m_wordCount; }

    // Whether label splits wholly into at most maxWords words; on success
    // split (if given) receives the words, in order. Hyphens separate words
    // and are no word themselves; a hyphen at either end or beside another
    // makes no split. label must be case-folded as the filter run folds names.
    bool Split(std::string_view label, int maxWords,
               std::vector<std::string_view>* split = nullptr) const;

private:
    // The words kept already (case-folded, usable).
    explicit Dictionary(std::vector<std::string> kept);
    static void KeepWord(std::string_view raw, int minLength, std::vector<std::string>& kept);
    void Build(std::vector<std::string> kept);

    // A trie stored breadth first: a node's edges lie side by side, sorted
    // by byte, in two arrays (the bytes apart, so a scan reads one cache
    // line); the root's edges also as a full table. About 200,000 nodes for
    // an English word list in a few megabytes, so a walk stays in the cache.
    struct Node {
        uint32_t firstEdge = 0;
        uint16_t edgeCount = 0;
        bool word = false;
    };
    uint32_t Child(uint32_t node, unsigned char c) const;

    std::vector<Node> m_nodes;
    std::vector<unsigned char> m_edgeBytes;
    std::vector<uint32_t> m_edgeChild;
    std::array<uint32_t, 256> m_rootChild{};  // 0: no edge (the root is nobody's child)
    size_t m_wordCount = 0;
};

}  // namespace velkarn
