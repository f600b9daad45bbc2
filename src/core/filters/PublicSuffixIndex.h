#pragma once

#include <cstddef>
#include <cstdint>
#include <memory>
#include <string>
#include <string_view>
#include <vector>

struct psl_ctx_st;

namespace velkarn {

class InputFile;

// The public suffix list as the filters ask it: where a name's public suffix
// starts. The library (libpsl) decides every answer; what this class adds is
// that most names never need to ask it, since one lookup costs some hundred
// nanoseconds, more than the rest of a filter run spends on a name.
//
// Why that is exact: a tail of two or more labels ("example.com") is a public
// suffix only when it is itself an entry of the list (a rule, an exception or
// the parent of a wildcard rule, or the encoded form of one), or when the rest
// after its first label is the parent of a wildcard rule ("*.kawasaki.jp").
// So when the first label occurs in no rule and the second label starts no
// wildcard rule's parent, the answer is no. The labels are collected from the
// very bytes the library loads its list from (the file is read once, and both
// are given the text), so the index cannot miss a rule the library knows. Labels in encoded form
// ("xn--"), with bytes outside ASCII or upper-case letters, and empty labels
// are left to the library.
//
// Loaded once per process and never changed afterwards: threads share it.
class PublicSuffixIndex {
public:
    // The system's list: the plain text list of the system's package (with
    // the index) when it can be read, else the library's newest copy (without
    // it). Nothing when no list can be loaded.
    static const PublicSuffixIndex* System();

    // Loads the list in the plain text format (UTF-8, or gzip data holding
    // it) from a file, read as every file the program reads for the user is
    // (InputFile: a named pipe or a device is refused); nothing when it
    // cannot be read or is not a public suffix list (no registries' section),
    // with the reason in *why when given.
    static std::unique_ptr<PublicSuffixIndex> LoadFile(const std::string& path,
                                                       std::string* why = nullptr);

    // The list a run uses: the file named, loaded once per process and kept,
    // or the system's for an empty name. Nothing when it cannot be used, with
    // the reason, naming the file, in *why when given.
    static const PublicSuffixIndex* ForFile(const std::string& path, std::string* why = nullptr);

    ~PublicSuffixIndex();
    PublicSuffixIndex(const PublicSuffixIndex&) = delete;
    PublicSuffixIndex& operator=(const PublicSuffixIndex&) = delete;

    // Where the name's public suffix starts: the leftmost label from which on
    // the rest is a suffix of the registries' (ICANN) part of the list; n when
    // there is none (an empty name, a name ending in a full stop), 0 when the
    // whole name is a suffix. name[n] must be a zero byte.
    size_t SuffixStart(const char* name, size_t n) const;
    // The same asking the library about every tail, for comparison.
    size_t SuffixStartByLibrary(const char* name, size_t n) const;

    // Whether the index is in use (the plain text list could be read).
    bool HasIndex() const { return !m_slots.empty(); }

private:
    struct Label {
        size_t begin;
        size_t end;     // the full stop after it, or the name's end
        bool plain;     // lower-case ASCII, not empty, not in encoded form
        uint64_t hash;  // of its bytes
    };
    static Label ScanLabel(const char* name, size_t n, size_t begin);

    PublicSuffixIndex() = default;
    static std::unique_ptr<PublicSuffixIndex> LoadOpened(InputFile& file,
                                                         std::string* why = nullptr);
    bool BuildIndex(std::string_view text);
    void AddLabel(std::string_view label, uint8_t flags);
    uint8_t LabelFlags(std::string_view label, uint64_t hash) const;
    static bool HasBit(const std::vector<uint64_t>& bits, uint64_t hash);

    const psl_ctx_st* m_psl = nullptr;
    bool m_bOwnPsl = false;
    // An open-addressing set of labels: offset and length into m_pool, and
    // whether the label occurs in a rule and whether it starts the parent of
    // a wildcard rule.
    struct Slot {
        uint32_t offset = 0;
        uint8_t length = 0;
        uint8_t flags = 0;  // kInRule, kStartsWildcard; 0: empty slot
    };
    static constexpr uint8_t kInRule = 1;
    static constexpr uint8_t kStartsWildcard = 2;
    std::vector<Slot> m_slots;
    std::string m_pool;
    // One bit per hash value (another part of the hash than the slots use)
    // for each kind of label: most labels of names are in neither set, and
    // this small table, which stays in the nearest cache, says so at once.
    static constexpr size_t kFilterBits = size_t{1} << 17;
    static uint64_t FilterBit(uint64_t hash, int which) {
        return which == 0 ? hash >> 47 : (hash >> 30) & (kFilterBits - 1);
    }
    std::vector<uint64_t> m_inRuleBits;
    std::vector<uint64_t> m_wildcardBits;
};

}  // namespace velkarn
