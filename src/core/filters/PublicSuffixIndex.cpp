#include "core/filters/PublicSuffixIndex.h"

#include <cerrno>
#include <cstdio>
#include <cstring>
#include <map>
#include <mutex>

#include <idn2.h>
#include <libpsl.h>

#include "core/base/CaseFold.h"
#include "core/input/InputFile.h"

namespace velkarn {

namespace {

// What the library takes for white space between and around the rules.
bool IsListSpace(char c) {
    return c == ' ' || c == '\t' || c == '\r' || c == '\n';
}

bool IsAscii(std::string_view s) {
    for (const char c : s)
        if (static_cast<unsigned char>(c) >= 0x80)
            return false;
    return true;
}

// The library reads the list a line at a time into a buffer of 255 bytes; a
// longer line would reach it in pieces, which the index does not model.
constexpr size_t kLongestLine = 250;

// Every published list has it; the library takes any bytes at all for a list,
// so a damaged file would otherwise pass as one with almost no rules. The
// library sees the marker only in a comment line ("// ===BEGIN..."): outside
// one, the rules that follow would count as no registry's, and every name
// would silently fall back to its last label.
constexpr std::string_view kIcannBegin = "===BEGIN ICANN DOMAINS===";

bool HasIcannSection(std::string_view text) {
    for (size_t at = text.find(kIcannBegin); at != std::string_view::npos;
         at = text.find(kIcannBegin, at + 1)) {
        const size_t lineStart = text.rfind('\n', at) + 1;  // npos + 1 is 0
        std::string_view before = text.substr(lineStart, at - lineStart);
        while (!before.empty() && (before.front() == ' ' || before.front() == '\t'))
            before.remove_prefix(1);
        if (before.substr(0, 2) == "//")
            return true;
    }
    return false;
}

// The library reads a list only from a C stream: the text in memory is
// handed to it as one.
psl_ctx_t* LoadFromText(const std::string& text) {
#if defined(_WIN32)
    std::FILE* f = std::tmpfile();
    if (!f)
        return nullptr;
    if (std::fwrite(text.data(), 1, text.size(), f) != text.size()) {
        std::fclose(f);
        return nullptr;
    }
    std::rewind(f);
#else
    std::FILE* f = fmemopen(const_cast<char*>(text.data()), text.size(), "r");
    if (!f)
        return nullptr;
#endif
    psl_ctx_t* ctx = psl_load_fp(f);
    std::fclose(f);
    return ctx;
}

// The system's package keeps the list in the plain text form beside the
// compiled one the library would pick.
std::string SystemListPath() {
    std::string dist = psl_dist_filename();
    constexpr std::string_view kCompiled = ".dafsa";
    if (dist.size() > kCompiled.size() &&
        std::string_view(dist).substr(dist.size() - kCompiled.size()) == kCompiled)
        dist.replace(dist.size() - kCompiled.size(), kCompiled.size(), ".dat");
    return dist;
}

}  // namespace

PublicSuffixIndex::~PublicSuffixIndex() {
    if (m_bOwnPsl)
        psl_free(const_cast<psl_ctx_t*>(m_psl));
}

const PublicSuffixIndex* PublicSuffixIndex::System() {
    static const std::unique_ptr<PublicSuffixIndex> system =
        []() -> std::unique_ptr<PublicSuffixIndex> {
        const std::string dist = SystemListPath();
        if (!dist.empty()) {
            // A list that is there but damaged is refused, not replaced by
            // whatever else the library would pick from the same place.
            InputFile file(dist);
            if (file.IsOpen())
                return LoadOpened(file);
        }
        // Else the newest of the system's list and the copy built into the
        // library, with every question asked of the library.
        std::unique_ptr<PublicSuffixIndex> latest(new PublicSuffixIndex);
        if (psl_ctx_t* ctx = psl_latest(nullptr)) {
            latest->m_psl = ctx;
            latest->m_bOwnPsl = true;
        } else if (const psl_ctx_t* builtin = psl_builtin()) {
            latest->m_psl = builtin;
        } else {
            return nullptr;
        }
        return latest;
    }();
    return system.get();
}

std::unique_ptr<PublicSuffixIndex> PublicSuffixIndex::LoadFile(const std::string& path,
                                                               std::string* why) {
    InputFile file(path);
    return LoadOpened(file, why);
}

std::unique_ptr<PublicSuffixIndex> PublicSuffixIndex::LoadOpened(InputFile& file,
                                                                 std::string* why) {
    auto refuse = [&](const std::string& reason) -> std::unique_ptr<PublicSuffixIndex> {
        if (why)
            *why = reason;
        return nullptr;
    };
    // Read once, unpacked when gzip data; the index and the library are both
    // given these bytes, so they cannot disagree about the rules.
    std::string text;
    if (!file.ReadAll(text)) {
        const InputError& e = *file.Error();
        // A folder used to be opened and fail when read: it is told so still.
        return refuse("cannot be read: " + (e.kind == InputError::Kind::Directory
                                                ? std::string(std::strerror(EISDIR))
                                                : e.reason));
    }
    if (!HasIcannSection(text))
        return refuse("is not a public suffix list (no \"" + std::string(kIcannBegin) +
                      "\" section)");
    psl_ctx_t* ctx = LoadFromText(text);
    if (!ctx)
        return refuse("cannot be loaded as a public suffix list");
    std::unique_ptr<PublicSuffixIndex> index(new PublicSuffixIndex);
    index->m_psl = ctx;
    index->m_bOwnPsl = true;
    // The library also reads its compiled form; then there is no rule text.
    if (!index->BuildIndex(text)) {
        index->m_slots.clear();
        index->m_pool.clear();
        index->m_inRuleBits.clear();
        index->m_wildcardBits.clear();
    }
    return index;
}

const PublicSuffixIndex* PublicSuffixIndex::ForFile(const std::string& path, std::string* why) {
    if (path.empty()) {
        const PublicSuffixIndex* system = System();
        if (!system && why) {
            // Loaded again only to say why, once, before a run that cannot
            // start.
            std::string reason = "cannot be loaded";
            const std::string dist = SystemListPath();
            if (!dist.empty())
                LoadFile(dist, &reason);
            *why = "the system's public suffix list \"" + dist + "\" " + reason;
        }
        return system;
    }
    // Kept for the process's life: filters made earlier point into them.
    static std::mutex mutex;
    static std::map<std::string, std::unique_ptr<PublicSuffixIndex>> loaded;
    const std::lock_guard<std::mutex> lock(mutex);
    if (const auto it = loaded.find(path); it != loaded.end())
        return it->second.get();
    std::string reason;
    auto index = LoadFile(path, &reason);
    if (!index) {
        if (why)
            *why = "the public suffix list \"" + path + "\" " + reason;
        return nullptr;
    }
    return loaded.emplace(path, std::move(index)).first->second.get();
}

bool PublicSuffixIndex::HasBit(const std::vector<uint64_t>& bits, uint64_t hash) {
    for (const uint64_t bit : {FilterBit(hash, 0), FilterBit(hash, 1)})
        if (!(bits[bit / 64] & (uint64_t{1} << (bit % 64))))
            return false;
    return true;
}

PublicSuffixIndex::Label PublicSuffixIndex::ScanLabel(const char* name, size_t n, size_t begin) {
    // Eight bytes at a time: where the label ends (the first full stop or
    // the name's end), whether it is plain, and a hash of its bytes.
    constexpr uint64_t kOnes = 0x0101010101010101ULL;
    constexpr uint64_t kHigh = kOnes * 0x80;
    constexpr uint64_t kMul = 0x9E3779B97F4A7C15ULL;
    Label l{begin, n, false, 0};
    uint64_t bad = 0;
    uint64_t h = 0;
    size_t i = begin;
    for (;;) {
        const size_t left = n - i;
        uint64_t w = left >= 8 ? LoadWord(name + i) : LoadTail(name + i, left);
        size_t take = left >= 8 ? 8 : left;
        const uint64_t v = w ^ (kOnes * '.');
        // Exact for the lowest set byte, which is all that is used.
        const uint64_t dots = (v - kOnes) & ~v & kHigh;
        size_t dot = 8;
        if (dots) {
            dot = static_cast<size_t>(__builtin_ctzll(dots)) / 8;
            if (dot < take) {
                take = dot;
                w = take ? w & (~uint64_t{0} >> (64 - 8 * take)) : 0;
            }
        }
        bad |= (w & kHigh) | (FoldWord(w) ^ w);
        if (take)
            h = ((h ^ w) * kMul) ^ (((h ^ w) * kMul) >> 29);
        i += take;
        if (take < 8 || i == n) {
            l.end = i;
            break;
        }
    }
    const size_t len = l.end - begin;
    uint32_t head = 0;
    if (len >= 4)
        std::memcpy(&head, name + begin, 4);
    uint32_t encoded = 0;
    std::memcpy(&encoded, "xn--", 4);
    l.plain = len > 0 && bad == 0 && !(len >= 4 && head == encoded);
    l.hash = Fmix64(h ^ len);
    return l;
}

void PublicSuffixIndex::AddLabel(std::string_view label, uint8_t flags) {
    if (label.empty() || label.size() > 255)
        return;
    const uint64_t hash = ScanLabel(label.data(), label.size(), 0).hash;
    for (const uint64_t bit : {FilterBit(hash, 0), FilterBit(hash, 1)}) {
        if (flags & kInRule)
            m_inRuleBits[bit / 64] |= uint64_t{1} << (bit % 64);
        if (flags & kStartsWildcard)
            m_wildcardBits[bit / 64] |= uint64_t{1} << (bit % 64);
    }
    const size_t mask = m_slots.size() - 1;
    for (size_t i = hash & mask;; i = (i + 1) & mask) {
        Slot& s = m_slots[i];
        if (s.flags == 0) {
            s.offset = static_cast<uint32_t>(m_pool.size());
            s.length = static_cast<uint8_t>(label.size());
            s.flags = flags;
            m_pool.append(label);
            return;
        }
        if (std::string_view(m_pool.data() + s.offset, s.length) == label) {
            s.flags |= flags;
            return;
        }
    }
}

uint8_t PublicSuffixIndex::LabelFlags(std::string_view label, uint64_t hash) const {
    const size_t mask = m_slots.size() - 1;
    for (size_t i = hash & mask;; i = (i + 1) & mask) {
        const Slot& s = m_slots[i];
        if (s.flags == 0)
            return 0;
        if (s.length == label.size() &&
            std::memcmp(m_pool.data() + s.offset, label.data(), label.size()) == 0)
            return s.flags;
    }
}

bool PublicSuffixIndex::BuildIndex(std::string_view text) {
    // A compiled list has no rule text; a zero byte would end the library's
    // reading of a line early.
    if (text.substr(0, 7) == ".DAFSA@" || text.find('\0') != std::string_view::npos)
        return false;
    // Every label of every rule; a set at most half full.
    size_t rules = 0;
    for (const char c : text)
        rules += c == '\n' || c == '.';
    size_t slots = 64;
    while (slots < 2 * (rules + 1))
        slots *= 2;
    m_slots.assign(slots, Slot{});
    m_inRuleBits.assign(kFilterBits / 64, 0);
    m_wildcardBits.assign(kFilterBits / 64, 0);

    auto addRule = [&](std::string_view rule, bool wildcard) {
        size_t begin = 0;
        bool first = true;
        while (begin <= rule.size()) {
            size_t end = rule.find('.', begin);
            if (end == std::string_view::npos)
                end = rule.size();
            std::string label(rule.substr(begin, end - begin));
            ToLowerAscii(label);
            AddLabel(label,
                     static_cast<uint8_t>(kInRule | (first && wildcard ? kStartsWildcard : 0)));
            first = false;
            begin = end + 1;
        }
    };

    size_t pos = 0;
    while (pos < text.size()) {
        size_t eol = text.find('\n', pos);
        if (eol == std::string_view::npos)
            eol = text.size();
        std::string_view line = text.substr(pos, eol - pos);
        pos = eol + 1;
        if (line.size() > kLongestLine)
            return false;
        while (!line.empty() && IsListSpace(line.front()))
            line.remove_prefix(1);
        if (line.empty() || line.substr(0, 2) == "//")
            continue;
        size_t end = 0;
        while (end < line.size() && !IsListSpace(line[end]))
            ++end;
        std::string_view rule = line.substr(0, end);
        // "!city.kawasaki.jp" names an entry like any other; "*.kawasaki.jp"
        // makes kawasaki.jp the parent of a wildcard.
        bool wildcard = false;
        if (!rule.empty() && rule.front() == '!')
            rule.remove_prefix(1);
        if (rule.size() >= 2 && rule.substr(0, 2) == "*.") {
            rule.remove_prefix(2);
            wildcard = true;
        }
        addRule(rule, wildcard);
        if (!IsAscii(rule)) {
            // The library adds the ASCII form of an international rule,
            // converted by the same library and flags as here.
            const std::string z(rule);
            uint8_t* ascii = nullptr;
            if (idn2_lookup_u8(reinterpret_cast<const uint8_t*>(z.c_str()), &ascii,
                               IDN2_NFC_INPUT | IDN2_NONTRANSITIONAL) != IDN2_OK) {
                // The library might still convert it another way: no index.
                return false;
            }
            addRule(reinterpret_cast<const char*>(ascii), wildcard);
            idn2_free(ascii);
        }
    }
    return true;
}

size_t PublicSuffixIndex::SuffixStart(const char* name, size_t n) const {
    if (n == 0)
        return n;
    if (!HasIndex())
        return SuffixStartByLibrary(name, n);
    // Tried from the left, so the first hit is the longest suffix. Each step
    // looks at a tail's first two labels; the second is the next step's
    // first, so every label is looked at once.
    auto label = [&](size_t begin) { return ScanLabel(name, n, begin); };
    Label cur = label(0);
    for (;;) {
        if (cur.end == n) {
            // The list's default rule makes the last label a suffix when
            // nothing longer is (the library answers so for any one label).
            if (cur.plain)
                return cur.begin;
            if (cur.begin >= n)
                return n;  // the name ends in a full stop
            return psl_is_public_suffix2(m_psl, name + cur.begin, PSL_TYPE_ICANN) ? cur.begin : n;
        }
        const Label next = label(cur.end + 1);
        // The filter bits may say yes for a label the set lacks; the set
        // settles it before the library is asked.
        auto in = [&](const Label& l, const std::vector<uint64_t>& bits, uint8_t flag) {
            return HasBit(bits, l.hash) &&
                   (LabelFlags(std::string_view(name + l.begin, l.end - l.begin), l.hash) & flag);
        };
        const bool ask = !cur.plain || !next.plain || in(next, m_wildcardBits, kStartsWildcard) ||
                         in(cur, m_inRuleBits, kInRule);
        if (ask && psl_is_public_suffix2(m_psl, name + cur.begin, PSL_TYPE_ICANN))
            return cur.begin;
        cur = next;
    }
}

size_t PublicSuffixIndex::SuffixStartByLibrary(const char* name, size_t n) const {
    if (n == 0)
        return n;
    for (size_t i = 0; i < n;) {
        if (psl_is_public_suffix2(m_psl, name + i, PSL_TYPE_ICANN))
            return i;
        const void* dot = std::memchr(name + i, '.', n - i);
        if (!dot)
            break;
        i = static_cast<size_t>(static_cast<const char*>(dot) - name) + 1;
    }
    return n;
}

}  // namespace velkarn
