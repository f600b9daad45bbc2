#pragma once

#include <cstddef>
#include <cstdint>
#include <functional>
#include <string>
#include <string_view>
#include <unordered_map>
#include <vector>

namespace velkarn {

class CSerStringArray;
class PublicSuffixIndex;

// What the names of an output list look like taken together: how many have
// each length, and which extensions (public suffixes) most of them end in.
// Worked out in one pass over a finished output list, so that the run itself
// pays nothing for figures few people look at.
struct OutputDistribution {
    struct Extension {
        std::string suffix;  // "com", "co.uk"
        uint64_t names = 0;

        bool operator==(const Extension&) const = default;
    };

    uint64_t names = 0;
    // byLength[k]: the names of k characters (UTF-8 characters, as the length
    // test counts them). As long as the longest name plus one.
    std::vector<uint64_t> byLength;
    // False when no public suffix list could be had: the extension figures
    // below are then all zero, and extensionsProblem says why.
    bool extensionsKnown = false;
    std::string extensionsProblem;
    // The most common extensions, most names first, equal counts by suffix.
    std::vector<Extension> topExtensions;
    uint64_t extensionKinds = 0;       // different extensions among all names
    uint64_t otherExtensionNames = 0;  // names whose extension is not in the top list
    // Names with no label before a public suffix: without a full stop (an
    // extension cut off), ending in one, or a suffix alone.
    uint64_t withoutExtension = 0;
};

// Counts names one by one into an OutputDistribution.
class OutputDistributionCounter {
public:
    static constexpr size_t kTopExtensions = 20;

    // Without suffixes (no list could be loaded) only the lengths are counted.
    explicit OutputDistributionCounter(const PublicSuffixIndex* suffixes);

    void Add(std::string_view name);
    // The figures so far, the top extensions limited to top.
    OutputDistribution Result(size_t top = kTopExtensions) const;

    // The length a name is counted under: its UTF-8 characters (bytes that
    // do not continue a character).
    static size_t Characters(std::string_view name);

private:
    struct Hash {
        using is_transparent = void;
        size_t operator()(std::string_view s) const { return std::hash<std::string_view>{}(s); }
    };

    const PublicSuffixIndex* m_suffixes;
    uint64_t m_names = 0;
    uint64_t m_withoutExtension = 0;
    std::vector<uint64_t> m_byLength;
    std::unordered_map<std::string, uint64_t, Hash, std::equal_to<>> m_extensions;
    std::string m_buffer;  // the name with the zero byte the suffix lookup needs
};

// The distribution of every name of the list.
OutputDistribution ComputeOutputDistribution(const CSerStringArray& list,
                                             const PublicSuffixIndex* suffixes);

}  // namespace velkarn
