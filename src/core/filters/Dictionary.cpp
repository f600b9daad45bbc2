#include "core/filters/Dictionary.h"

#include <algorithm>
#include <cerrno>
#include <cstring>

#include "core/base/CaseFold.h"
#include "core/base/Utf8Text.h"
#include "core/input/InputFile.h"

namespace velkarn {

namespace {

// Letters and digits only, counted in characters.
bool UsableWord(std::string_view w, int minLength) {
    if (w.empty())
        return false;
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
    return static_cast<int64_t>(count) >= minLength;
}

// No label a filter splits comes near this many bytes (a host name has at
// most 253): a longer line is no word of use, and is skipped as it is read
// rather than gathered, however long it runs.
constexpr size_t kLongestLine = 1024;

}  // namespace

void Dictionary::KeepWord(std::string_view raw, int minLength, std::vector<std::string>& kept) {
    std::string w = HasHighBytes(raw) ? FoldedText(raw) : std::string(raw);
    ToLowerAscii(w);
    if (UsableWord(w, minLength))
        kept.push_back(std::move(w));
}

Dictionary::LoadResult Dictionary::Load(const std::string& file, int minLength) {
    const std::string path = file.empty() ? std::string(kSystemFile) : file;
    LoadResult result;
    InputFile in(path);
    if (!in.IsOpen()) {
        const InputError& e = *in.Error();
        // A folder used to be opened and fail when read: it is told so still.
        result.error = e.kind == InputError::Kind::Directory
                           ? "the dictionary " + path + " cannot be read: " + std::strerror(EISDIR)
                           : "the dictionary " + path + " cannot be opened: " + e.reason;
        return result;
    }
    // Each line is trimmed of blanks and folded as it is read: only the
    // usable words are kept.
    std::vector<std::string> kept;
    const bool read = in.ReadLines(kLongestLine, [&](std::string_view line) {
        while (!line.empty() && (line.back() == '\r' || line.back() == ' ' || line.back() == '\t'))
            line.remove_suffix(1);
        while (!line.empty() && (line.front() == ' ' || line.front() == '\t'))
            line.remove_prefix(1);
        if (!line.empty())
            KeepWord(line, minLength, kept);
    });
    if (!read) {
        result.error = "the dictionary " + path + " cannot be read: " + in.Error()->reason;
        return result;
    }
    std::shared_ptr<const Dictionary> dictionary(new Dictionary(std::move(kept)));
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
    std::vector<std::string> kept;
    kept.reserve(words.size());
    for (const std::string& raw : words)
        KeepWord(raw, minLength, kept);
    Build(std::move(kept));
}

Dictionary::Dictionary(std::vector<std::string> kept) {
    Build(std::move(kept));
}

void Dictionary::Build(std::vector<std::string> kept) {
    std::sort(kept.begin(), kept.end());
    kept.erase(std::unique(kept.begin(), kept.end()), kept.end());
    m_wordCount = kept.size();

    // Breadth first: each queued node stands for the words [from, to) that
    // share its depth bytes; its children are the runs of equal next bytes.
    struct Pending {
        uint32_t node;
        size_t from;
        size_t to;
        size_t depth;
    };
    std::vector<Pending> queue;
    m_nodes.emplace_back();
    queue.push_back({0, 0, kept.size(), 0});
    for (size_t q = 0; q < queue.size(); ++q) {
        auto [node, from, to, depth] = queue[q];
        if (from < to && kept[from].size() == depth) {
            m_nodes[node].word = true;  // sorted: the word that ends here comes first
            ++from;
        }
        m_nodes[node].firstEdge = static_cast<uint32_t>(m_edgeBytes.size());
        for (size_t i = from; i < to;) {
            const auto c = static_cast<unsigned char>(kept[i][depth]);
            size_t j = i + 1;
            while (j < to && static_cast<unsigned char>(kept[j][depth]) == c)
                ++j;
            const auto child = static_cast<uint32_t>(m_nodes.size());
            m_nodes.emplace_back();
            m_edgeBytes.push_back(c);
            m_edgeChild.push_back(child);
            ++m_nodes[node].edgeCount;
            if (node == 0)
                m_rootChild[c] = child;
            queue.push_back({child, i, j, depth + 1});
            i = j;
        }
    }
}

uint32_t Dictionary::Child(uint32_t node, unsigned char c) const {
    if (node == 0)
        return m_rootChild[c];
    const Node& n = m_nodes[node];
    const unsigned char* bytes = m_edgeBytes.data() + n.firstEdge;
    for (uint32_t k = 0; k < n.edgeCount; ++k) {
        if (bytes[k] == c)
            return m_edgeChild[n.firstEdge + k];
        if (bytes[k] > c)
            break;
    }
    return 0;
}

bool Dictionary::Split(std::string_view label, int maxWords,
                       std::vector<std::string_view>* split) const {
    const size_t n = label.size();
    if (n == 0 || maxWords <= 0 || m_wordCount == 0)
        return false;
    // words[i]: the fewest words that cover label[0, i), or a value above
    // maxWords when none do; from[i]: where the last of them starts.
    constexpr uint8_t kNone = 255;
    thread_local std::vector<uint8_t> words;
    thread_local std::vector<uint32_t> from;
    words.assign(n + 1, kNone);
    from.assign(n + 1, 0);
    words[0] = 0;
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
        uint32_t node = 0;
        for (size_t j = i; j < n; ++j) {
            node = Child(node, u[j]);
            if (node == 0)
                break;
            if (m_nodes[node].word && words[i] + 1 < words[j + 1]) {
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
