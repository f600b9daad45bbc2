/*
 * Builds a word list into a byte trie and tells whether a label can be cut into at most a given
 * number of those words. Loading trims the lines of a file and hands them to the constructor,
 * which folds, filters and inserts them; splitting then walks the trie from each reachable
 * position. Words are stored folded, so a label has to arrive in the same folded form to match.
 */
#include "core/engine/Dictionary.h"

#include <algorithm>
#include <fstream>

#include "core/engine/Utf8Text.h"

namespace velkarn {

namespace {

// Letters and digits only, counted in characters.
bool UsableWord(std::string_view w, int minLength) {
    if (w.empty())
        return false;
    // NextChar below relies on valid UTF-8, so other bytes are refused first.
    const bool chars = IsValidUtf8(w);
    if (!chars)
        return false;
    size_t count = 0;
    for (size_t i = 0; i < w.size(); ++count) {
        const char32_t c = NextChar(w.data(), i);
        const bool ok = c < 0x80 ? (c >= 'a' && c <= 'z') || (c >= '0' && c <= '9')
                                 : IsLetterChar(c) || IsDigitChar(c);
        if (!ok)
            return false;
    }
    // The count is compared as signed, so a negative minimum lets every non-empty word through
    // instead of turning into a huge unsigned number.
    return static_cast<int64_t>(count) >= minLength;
}

}  // namespace

Dictionary::LoadResult Dictionary::Load(const std::string& file, int minLength) {
    const std::string path = file.empty() ? std::string(kSystemFile) : file;
    LoadResult result;
    std::ifstream in(path, std::ios::binary);
    if (!in) {
        result.error = "the dictionary " + path + " cannot be opened";
        return result;
    }
    std::vector<std::string> words;
    std::string line;
    while (std::getline(in, line)) {
        // In binary mode a CRLF file leaves its '\r' on the line, which would make the word
        // unusable.
        while (!line.empty() && (line.back() == '\r' || line.back() == ' ' || line.back() == '\t'))
            line.pop_back();
        size_t start = 0;
        while (start < line.size() && (line[start] == ' ' || line[start] == '\t'))
            ++start;
        if (start < line.size())
            words.push_back(line.substr(start));
    }
    // The loop ends alike at the end of the file and on a read error; only bad() tells a half-read
    // list from a whole one.
    if (in.bad()) {
        result.error = "the dictionary " + path + " cannot be read";
        return result;
    }
    auto dictionary = std::make_shared<const Dictionary>(words, minLength);
    if (dictionary->WordCount() == 0) {
        result.error = "the dictionary " + path + " holds no word of " +
                       std::to_string(std::max(minLength, 1)) +
                       " or more letters or digits: no name could pass";
        return result;
    }
    result.dictionary = std::move(dictionary);
    return result;
}

Dictionary::Dictionary(const std::vector<std::string>& words, int minLength) {
    // Node 0 is the root and never anyone's child, so 0 can stand for "no edge".
    m_nodes.push_back(Node{});
    m_nodes[0].letters.fill(0);
    for (const std::string& raw : words) {
        const std::string w = FoldedText(raw);
        if (!UsableWord(w, minLength))
            continue;
        int32_t node = 0;
        for (const char c : w)
            node = AddChild(node, static_cast<unsigned char>(c));
        // Words that fold alike, such as "Car" and "car", end on one node and count once.
        if (!m_nodes[static_cast<size_t>(node)].word) {
            m_nodes[static_cast<size_t>(node)].word = true;
            ++m_wordCount;
        }
    }
}

int32_t Dictionary::Child(int32_t node, unsigned char c) const {
    if (c >= 'a' && c <= 'z')
        return m_nodes[static_cast<size_t>(node)].letters[c - 'a'];
    if (m_otherEdges.empty())
        return 0;
    // A byte is below 256, so each node and byte pair has its own key: node 3 with '7' (55) gives
    // 823.
    const auto it = m_otherEdges.find(static_cast<uint64_t>(node) * 256 + c);
    return it == m_otherEdges.end() ? 0 : it->second;
}

int32_t Dictionary::AddChild(int32_t node, unsigned char c) {
    if (const int32_t child = Child(node, c))
        return child;
    const auto added = static_cast<int32_t>(m_nodes.size());
    // Growing the vector may move the nodes, so the parent is reached by index afterwards, not by
    // a kept reference.
    m_nodes.push_back(Node{});
    m_nodes.back().letters.fill(0);
    if (c >= 'a' && c <= 'z')
        m_nodes[static_cast<size_t>(node)].letters[c - 'a'] = added;
    else
        m_otherEdges.emplace(static_cast<uint64_t>(node) * 256 + c, added);
    return added;
}

// Finds the fewest words by extending each reachable position. The views put into split point into
// label's bytes, and split is left untouched when the result is false.
bool Dictionary::Split(std::string_view label, int maxWords,
                       std::vector<std::string_view>* split) const {
    const size_t n = label.size();
    if (n == 0 || maxWords <= 0 || m_wordCount == 0)
        return false;
    // words[i]: the fewest words that cover label[0, i), or a value above
    // maxWords when none do; from[i]: where the last of them starts.
    constexpr uint8_t kNone = 255;
    // Each thread reuses its own tables, so calls on different threads don't disturb each other.
    thread_local std::vector<uint8_t> words;
    thread_local std::vector<uint32_t> from;
    words.assign(n + 1, kNone);
    from.assign(n + 1, 0);
    words[0] = 0;
    // The cap of 254 keeps kNone above the limit, so an unreached position never passes for a
    // covered one.
    const auto limit = static_cast<uint8_t>(std::min(maxWords, 254));
    const auto* u = reinterpret_cast<const unsigned char*>(label.data());
    for (size_t i = 0; i < n; ++i) {
        if (words[i] >= limit)
            continue;  // unreached, or no word left to spend
        if (u[i] == '-') {
            // A hyphen between two words costs nothing; elsewhere it ends the split.
            if (i > 0 && i + 1 < n && u[i - 1] != '-' && words[i] < words[i + 1]) {
                words[i + 1] = words[i];
                from[i + 1] = static_cast<uint32_t>(i);
            }
            continue;
        }
        int32_t node = 0;
        for (size_t j = i; j < n; ++j) {
            node = Child(node, u[j]);
            if (node == 0)
                break;
            if (m_nodes[static_cast<size_t>(node)].word && words[i] + 1 < words[j + 1]) {
                words[j + 1] = static_cast<uint8_t>(words[i] + 1);
                from[j + 1] = static_cast<uint32_t>(i);
            }
        }
        // Nothing past the end can improve once the whole label is covered.
        if (words[n] <= limit && !split)
            return true;
    }
    if (words[n] > limit)
        return false;
    if (split) {
        split->clear();
        // Walks back from the end: "red-car" has from[7] = 4, from[4] = 3 and from[3] = 0, giving
        // "car", the skipped hyphen, then "red". No stored word holds a hyphen, so a piece
        // starting with one is always a separator.
        for (size_t end = n; end > 0;) {
            const size_t start = from[end];
            if (label[start] != '-')
                split->push_back(label.substr(start, end - start));
            end = start;
        }
        std::reverse(split->begin(), split->end());
    }
    return true;
}

}  // namespace velkarn
