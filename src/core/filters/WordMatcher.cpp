#include "core/filters/WordMatcher.h"

#include <algorithm>
#include <limits>
#include <stdexcept>

namespace velkarn {

namespace {

constexpr uint32_t kNone = 0xFFFFFFFFu;

template <typename T>
size_t Bytes(const std::vector<T>& v) {
    return v.capacity() * sizeof(T);
}

}  // namespace

// The next state from a state on a byte class, failure links followed: full
// rows answer at once, deeper states look through their own edges first.
inline uint32_t WordMatcher::Automaton::Step(uint32_t s, unsigned c) const {
    while (s >= denseStates) {
        const uint32_t end = edgeBegin[s + 1];
        for (uint32_t e = edgeBegin[s]; e < end; ++e) {
            if (edgeClass[e] >= c) {
                if (edgeClass[e] == c)
                    return edgeTo[e];
                break;
            }
        }
        s = fail[s];
    }
    return dense[static_cast<size_t>(s) * classes + c];
}

// words: sorted, distinct, none empty.
void WordMatcher::Automaton::Build(const std::vector<std::string_view>& words, size_t denseBytes) {
    bool present[256] = {};
    size_t total = 0;
    for (std::string_view w : words) {
        total += w.size();
        for (char ch : w)
            present[static_cast<unsigned char>(ch)] = true;
    }
    if (total >= kIdMask)
        throw std::length_error("word list too long");
    classes = 1;  // class 0: the bytes of no word
    for (unsigned b = 0; b < 256; ++b)
        cls[b] = present[b] ? static_cast<uint16_t>(classes++) : 0;

    // The trie in preorder: from sorted words each new state's parent lies on
    // the path of the word before, and siblings come in byte order.
    std::vector<uint32_t> parent = {kNone};
    std::vector<uint16_t> viaClass = {0};
    std::vector<uint8_t> isWord = {0};
    std::vector<uint32_t> path = {0};
    std::string_view prev;
    for (std::string_view w : words) {
        size_t common = 0;
        while (common < prev.size() && common < w.size() && prev[common] == w[common])
            ++common;
        path.resize(common + 1);
        for (size_t d = common; d < w.size(); ++d) {
            path.push_back(static_cast<uint32_t>(parent.size()));
            parent.push_back(path[d]);
            viaClass.push_back(cls[static_cast<unsigned char>(w[d])]);
            isWord.push_back(0);
        }
        isWord[path[w.size()]] = 1;
        prev = w;
    }
    const size_t n = parent.size();

    std::vector<uint32_t> subtree(n, 1);
    for (size_t v = n - 1; v > 0; --v)
        subtree[parent[v]] += subtree[v];
    std::vector<uint32_t> childBegin(n + 1, 0);
    for (size_t v = 1; v < n; ++v)
        ++childBegin[parent[v] + 1];
    for (size_t v = 0; v < n; ++v)
        childBegin[v + 1] += childBegin[v];
    std::vector<uint32_t> children(n - 1);
    {
        std::vector<uint32_t> fill(childBegin.begin(), childBegin.end() - 1);
        for (size_t v = 1; v < n; ++v)
            children[fill[parent[v]]++] = static_cast<uint32_t>(v);
    }

    // Renumbered breadth first, so the states nearest the root come first
    // and a failure link always points to a smaller number.
    std::vector<uint32_t> order;  // preorder number of each state
    order.reserve(n);
    order.push_back(0);
    for (size_t k = 0; k < order.size(); ++k)
        for (uint32_t c = childBegin[order[k]]; c < childBegin[order[k] + 1]; ++c)
            order.push_back(children[c]);
    std::vector<uint32_t> id(n);
    for (size_t k = 0; k < n; ++k)
        id[order[k]] = static_cast<uint32_t>(k);

    info.assign(n, Info{kNone, kNone, 0, 0, 0});
    std::vector<uint32_t> depth(n, 0);
    edgeBegin.assign(n + 1, 0);
    edgeClass.assign(n - 1, 0);
    edgeTo.assign(n - 1, 0);
    for (size_t k = 0; k < n; ++k) {
        const uint32_t v = order[k];
        info[k].preorder = v;
        info[k].subtreeEnd = v + subtree[v];
        uint32_t e = edgeBegin[k];
        for (uint32_t c = childBegin[v]; c < childBegin[v + 1]; ++c, ++e) {
            edgeClass[e] = viaClass[children[c]];
            edgeTo[e] = id[children[c]];
            depth[id[children[c]]] = depth[k] + 1;
        }
        edgeBegin[k + 1] = e;
    }

    auto child = [&](uint32_t s, unsigned c) -> uint32_t {
        const auto b = edgeClass.begin() + edgeBegin[s];
        const auto e = edgeClass.begin() + edgeBegin[s + 1];
        const auto it = std::lower_bound(b, e, static_cast<uint16_t>(c));
        return (it != e && *it == c) ? edgeTo[static_cast<size_t>(it - edgeClass.begin())] : kNone;
    };

    // Failure links, breadth first: the longest proper suffix that is a state.
    fail.assign(n, 0);
    for (uint32_t s = 0; s < n; ++s) {
        for (uint32_t e = edgeBegin[s]; e < edgeBegin[s + 1]; ++e) {
            const uint32_t t = edgeTo[e];
            if (s == 0)
                continue;  // the root's children fail to the root
            uint32_t f = fail[s];
            uint32_t next = child(f, edgeClass[e]);
            while (next == kNone && f != 0) {
                f = fail[f];
                next = child(f, edgeClass[e]);
            }
            fail[t] = next == kNone ? 0 : next;
        }
    }
    for (uint32_t s = 1; s < n; ++s) {
        info[s].nextOut = info[fail[s]].out;
        info[s].out = isWord[order[s]] ? s : info[s].nextOut;
    }
    for (uint32_t& t : edgeTo)
        t |= info[t].out != kNone ? kOut : 0;
    for (uint32_t s = 0; s < n; ++s) {
        info[s].depth = depth[s];
        if (levelStart.size() <= depth[s])
            levelStart.push_back(s);
    }
    levelStart.push_back(static_cast<uint32_t>(n));

    const size_t row = size_t{classes} * sizeof(uint32_t);
    denseStates = static_cast<uint32_t>(std::clamp<size_t>(denseBytes / row, 1, n));
    dense.assign(size_t{denseStates} * classes, 0);
    for (uint32_t s = 0; s < denseStates; ++s) {
        uint32_t* r = &dense[size_t{s} * classes];
        if (s != 0)
            std::copy_n(&dense[size_t{fail[s]} * classes], classes, r);
        for (uint32_t e = edgeBegin[s]; e < edgeBegin[s + 1]; ++e)
            r[edgeClass[e]] = edgeTo[e];
    }
}

size_t WordMatcher::Automaton::MemoryBytes() const {
    return Bytes(dense) + Bytes(edgeBegin) + Bytes(edgeClass) + Bytes(edgeTo) + Bytes(fail) +
           Bytes(levelStart) + Bytes(info);
}

WordMatcher::WordMatcher() : m_tests(0) {}

WordMatcher::WordMatcher(const std::vector<std::string>& words, unsigned tests)
    : WordMatcher(words, tests, Options{}) {}

WordMatcher::WordMatcher(const std::vector<std::string>& words, unsigned tests,
                         const Options& options)
    : m_tests(tests) {
    std::vector<std::string_view> list;
    list.reserve(words.size());
    for (const std::string& w : words)
        if (!w.empty())
            list.emplace_back(w);
    std::sort(list.begin(), list.end());
    list.erase(std::unique(list.begin(), list.end()), list.end());
    m_wordCount = list.size();
    if (m_wordCount == 0)
        return;
    m_bFewAny = m_wordCount <= options.fewAnyWords;
    m_bFewEnd = m_wordCount <= options.fewEndWords;
    // Any occurrence will do, which the plain loop finds as fast as the any test's.
    m_bFewContains = m_wordCount <= options.fewAnyWords;
    if (((tests & kAny) && m_bFewAny) || ((tests & kEnd) && m_bFewEnd) ||
        ((tests & kContains) && m_bFewContains))
        m_few.assign(list.begin(), list.end());
    if (((tests & kAny) && !m_bFewAny) || (tests & kStart) ||
        ((tests & kContains) && !m_bFewContains))
        m_forward.Build(list, options.denseBytes);
    if ((tests & kEnd) && !m_bFewEnd) {
        std::vector<std::string> reversed;
        reversed.reserve(list.size());
        for (std::string_view w : list)
            reversed.emplace_back(w.rbegin(), w.rend());
        std::sort(reversed.begin(), reversed.end());
        const std::vector<std::string_view> views(reversed.begin(), reversed.end());
        m_reverse.Build(views, options.denseBytes);
    }
}

size_t WordMatcher::MemoryBytes() const {
    size_t bytes = m_forward.MemoryBytes() + m_reverse.MemoryBytes();
    for (const std::string& w : m_few)
        bytes += w.capacity();
    return bytes;
}

bool WordMatcher::FewAnyHit(std::string_view name) const {
    for (const std::string& w : m_few) {
        const size_t p = name.find(w);
        if (p != std::string_view::npos && p > 0 && p + w.size() < name.size())
            return true;
    }
    return false;
}

bool WordMatcher::FewEndHit(std::string_view name) const {
    for (const std::string& w : m_few) {
        const size_t p = name.find(w);
        if (p != std::string_view::npos && p + w.size() == name.size())
            return true;
    }
    return false;
}

bool WordMatcher::AnyHit(std::string_view name) const {
    if (!(m_tests & kAny) || m_wordCount == 0)
        return false;
    if (m_bFewAny)
        return FewAnyHit(name);
    const Automaton& a = m_forward;
    const auto* u = reinterpret_cast<const unsigned char*>(name.data());
    // A word that ends at the last byte does not end strictly inside.
    const size_t last = name.empty() ? 0 : name.size() - 1;
    // An occurrence at 0 is its word's first, so it never hits: the scan
    // starts at the second byte (from the root, which finds every occurrence
    // from there on).
    uint32_t s = 0;
    // The preorder number of the state for the longest start of the name
    // that is a state (a word is a start of the name when it lies on that
    // path), found when the first word end needs it.
    uint32_t p = kNone;
    for (size_t i = 1; i < last; ++i) {
        const uint32_t next = a.Step(s, a.cls[u[i]]);
        s = next & Automaton::kIdMask;
        if (!(next & Automaton::kOut))
            continue;
        if (p == kNone) {
            uint32_t t = 0;
            for (size_t j = 0; j < last; ++j) {
                const uint32_t c = a.Step(t, a.cls[u[j]]) & Automaton::kIdMask;
                if (!a.AtDepth(c, j + 1))
                    break;
                t = c;
            }
            p = a.info[t].preorder;
        }
        for (uint32_t t = a.info[s].out; t != kNone;) {
            // This occurrence starts at i + 1 - depth >= 1: it is the word's
            // first unless the word also starts the name.
            const Automaton::Info& w = a.info[t];
            if (!(w.preorder <= p && p < w.subtreeEnd))
                return true;
            t = w.nextOut;
        }
    }
    return false;
}

bool WordMatcher::ContainsHit(std::string_view name) const {
    if (!(m_tests & kContains) || m_wordCount == 0)
        return false;
    if (m_bFewContains) {
        for (const std::string& w : m_few)
            if (name.find(w) != std::string_view::npos)
                return true;
        return false;
    }
    const Automaton& a = m_forward;
    const auto* u = reinterpret_cast<const unsigned char*>(name.data());
    uint32_t s = 0;
    for (size_t i = 0; i < name.size(); ++i) {
        const uint32_t next = a.Step(s, a.cls[u[i]]);
        if (next & Automaton::kOut)
            return true;
        s = next & Automaton::kIdMask;
    }
    return false;
}

bool WordMatcher::StartHit(std::string_view name) const {
    if (!(m_tests & kStart) || m_wordCount == 0)
        return false;
    const Automaton& a = m_forward;
    const auto* u = reinterpret_cast<const unsigned char*>(name.data());
    uint32_t s = 0;
    for (size_t i = 0; i < name.size(); ++i) {
        s = a.Step(s, a.cls[u[i]]) & Automaton::kIdMask;
        if (!a.AtDepth(s, i + 1))
            return false;  // the name's start has left the trie
        if (a.info[s].out == s)
            return true;
    }
    return false;
}

bool WordMatcher::EndHit(std::string_view name) const {
    if (!(m_tests & kEnd) || m_wordCount == 0)
        return false;
    if (m_bFewEnd)
        return FewEndHit(name);
    const Automaton& a = m_reverse;
    const size_t len = name.size();
    const auto* u = reinterpret_cast<const unsigned char*>(name.data());
    // The longest word that ends the name, read backwards from its end.
    uint32_t s = 0;
    size_t longest = 0;
    for (size_t j = 0; j < len; ++j) {
        s = a.Step(s, a.cls[u[len - 1 - j]]) & Automaton::kIdMask;
        if (!a.AtDepth(s, j + 1))
            break;
        if (a.info[s].out == s)
            longest = j + 1;
    }
    if (longest == 0)
        return false;
    // Its first occurrence must be the one at the end. A shorter word that
    // ends the name ends the longest one too, so where the longest occurs
    // earlier every shorter one does as well.
    return name.find(name.substr(len - longest)) == len - longest;
}

}  // namespace velkarn
