/*
 * Tallies names by length and by public suffix, then turns the tallies into a report with the most
 * common suffixes first. Add updates the running counts and Result copies them out without
 * changing them, so it can be called between additions. ComputeOutputDistribution runs a whole
 * list through one counter.
 */
#include "core/filters/OutputDistribution.h"

#include <algorithm>

#include "core/filters/PublicSuffixIndex.h"
#include "core/list/SerStringArray.h"

namespace velkarn {

OutputDistributionCounter::OutputDistributionCounter(const PublicSuffixIndex* suffixes)
    : m_suffixes(suffixes) {}

// Bytes of the form 10xxxxxx are not counted: é is C3 A9, and only C3 adds one.
size_t OutputDistributionCounter::Characters(std::string_view name) {
    size_t n = 0;
    for (const char c : name)
        n += (static_cast<unsigned char>(c) & 0xC0) != 0x80;
    return n;
}

void OutputDistributionCounter::Add(std::string_view name) {
    ++m_names;
    const size_t length = Characters(name);
    if (length >= m_byLength.size())
        m_byLength.resize(length + 1);
    ++m_byLength[length];
    if (!m_suffixes)
        return;
    m_buffer.assign(name);  // the lookup reads up to a zero byte
    const size_t start = m_suffixes->SuffixStart(m_buffer.c_str(), m_buffer.size());
    // Start 0 means the name is itself a suffix, and a start at the end means none was found. With
    // co.uk as a rule, example.co.uk gives 8 and is counted under co.uk.
    if (start == 0 || start >= name.size()) {
        ++m_withoutExtension;
        return;
    }
    const std::string_view suffix = name.substr(start);
    if (const auto it = m_extensions.find(suffix); it != m_extensions.end())
        ++it->second;
    else
        m_extensions.emplace(std::string(suffix), 1);
}

OutputDistribution OutputDistributionCounter::Result(size_t top) const {
    OutputDistribution d;
    d.names = m_names;
    d.byLength = m_byLength;
    d.extensionsKnown = m_suffixes != nullptr;
    d.withoutExtension = m_withoutExtension;
    d.extensionKinds = m_extensions.size();
    std::vector<OutputDistribution::Extension> all;
    all.reserve(m_extensions.size());
    for (const auto& [suffix, names] : m_extensions)
        all.push_back({suffix, names});
    // The order must not depend on the hash table's, so that two runs over
    // the same list show the same table.
    const auto before = [](const OutputDistribution::Extension& a,
                           const OutputDistribution::Extension& b) {
        return a.names != b.names ? a.names > b.names : a.suffix < b.suffix;
    };
    // Keeps the middle iterator of partial_sort within the vector when there are fewer extensions
    // than top.
    const size_t kept = std::min(top, all.size());
    std::partial_sort(all.begin(), all.begin() + static_cast<ptrdiff_t>(kept), all.end(), before);
    all.resize(kept);
    uint64_t inTop = 0;
    for (const auto& e : all)
        inTop += e.names;
    // Each name was counted either as without extension or under one suffix, so this cannot wrap:
    // 100 names, 10 without and 70 in the top leave 20. Without a suffix index it would give all
    // names, hence the reset below.
    d.otherExtensionNames = m_names - m_withoutExtension - inTop;
    if (!d.extensionsKnown)
        d.otherExtensionNames = 0;
    d.topExtensions = std::move(all);
    return d;
}

OutputDistribution ComputeOutputDistribution(const CSerStringArray& list,
                                             const PublicSuffixIndex* suffixes) {
    OutputDistributionCounter counter(suffixes);
    for (size_t i = 0; i < list.GetSize(); ++i)
        counter.Add(list.ItemView(i));
    return counter.Result();
}

}  // namespace velkarn
