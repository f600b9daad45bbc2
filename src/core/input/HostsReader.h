#pragma once

#include <cstddef>
#include <cstdint>
#include <cstring>
#include <functional>
#include <istream>
#include <string>
#include <string_view>
#include <vector>

#include "core/input/ChunkedText.h"

namespace velkarn {

// Reads a blocking list, a hosts file or an adblock filter list, and hands
// the host of each entry to onName, as NameReader hands the names of a text:
//
// - a hosts line is an address, then host names ("0.0.0.0 ads.example.com",
//   "127.0.0.1 a.example b.example"): each name gives itself, the address
//   nothing; the machine's own names (localhost, broadcasthost, ip6-...) are
//   no entries;
// - an adblock line "||ads.example.com^" gives the host between "||" and
//   the first "^", "/", "$", ":", "|" or "?"; its options ("$third-party")
//   give nothing, nor a host with a wildcard;
// - an allow rule ("@@||good.example.org^"), a comment ("#" or "!", at the
//   start or after an entry), a header ("[Adblock Plus 2.0]"), a cosmetic or
//   path rule ("example.com##.ad", "/banner/") give nothing;
// - a line of one bare name gives that name.
//
// Memory holds one chunk and one line, and a line longer than kMaxLineBytes
// is skipped (told once per stream to the warning hook).
class HostsReader {
public:
    static constexpr size_t kChunkSize = size_t{1} << 20;
    static constexpr size_t kMaxLineBytes = 4096;

    explicit HostsReader(size_t chunkSize = kChunkSize) : m_text(chunkSize) {}

    // Called after each chunk with the bytes read so far, over all streams.
    void SetChunkHook(std::function<void(uint64_t)> hook) { m_text.SetChunkHook(std::move(hook)); }
    void SetWarningHook(std::function<void(const std::string&)> warn) { m_warn = std::move(warn); }

    // Hands the host of each entry, in order, to onName(std::string_view).
    // The text ends at the stream's first zero byte. False when the stream
    // failed (a read error), true at its end.
    template <typename F>
    bool Read(std::istream& in, F&& onName);

    // The hosts of one line (without its line end), in order.
    template <typename F>
    static void HostsOfLine(std::string_view line, F&& onName);

    // True when the first line of the text that is not blank or a comment
    // ("#", "!") is a hosts entry of a blocking address (0.0.0.0, 127.0.0.1,
    // ::1) and a name, or an adblock rule "||name^".
    static bool LooksLikeHosts(std::string_view head);

private:
    // The entries of a line: an address and its names, or an adblock rule.
    static bool IsAddress(std::string_view field);
    static bool IsOwnName(std::string_view name);
    static std::string_view AdblockHost(std::string_view rule);

    template <typename F>
    void Line(std::string_view line, F&& onName);

    ChunkedText m_text;
    std::function<void(const std::string&)> m_warn;
    std::string m_line;  // a line begun in the chunk before
    bool m_skipping = false;
    bool m_warned = false;
    uint64_t m_lineNo = 0;
};

template <typename F>
void HostsReader::HostsOfLine(std::string_view line, F&& onName) {
    auto blank = [](char c) { return c == ' ' || c == '\t' || c == '\r'; };
    size_t i = 0;
    while (i < line.size() && blank(line[i]))
        ++i;
    line.remove_prefix(i);
    if (line.empty() || line[0] == '#' || line[0] == '!' || line[0] == '[' ||
        line.substr(0, 2) == "@@")
        return;
    if (line.substr(0, 2) == "||") {
        const std::string_view host = AdblockHost(line.substr(2));
        if (!host.empty())
            onName(host);
        return;
    }
    // Fields up to a comment.
    size_t count = 0;
    bool addressLine = false;
    size_t at = 0;
    while (at < line.size()) {
        while (at < line.size() && blank(line[at]))
            ++at;
        if (at == line.size() || line[at] == '#')
            break;
        const size_t start = at;
        while (at < line.size() && !blank(line[at]) && line[at] != '#')
            ++at;
        const std::string_view field = line.substr(start, at - start);
        if (count == 0 && IsAddress(field)) {
            addressLine = true;
        } else if (addressLine) {
            if (!IsAddress(field) && !IsOwnName(field))
                onName(field);
        }
        ++count;
    }
    if (addressLine)
        return;
    // A bare name, perhaps with a comment after a blank: no rule characters
    // ("example.com##.ad" is a cosmetic rule), no other field.
    std::string_view bare = line;
    for (size_t hash = bare.find('#'); hash != std::string_view::npos;
         hash = bare.find('#', hash + 1))
        if (hash > 0 && blank(bare[hash - 1])) {
            bare = bare.substr(0, hash);
            break;
        }
    while (!bare.empty() && blank(bare.back()))
        bare.remove_suffix(1);
    if (!bare.empty() &&
        bare.find_first_of(" \t\r#$/^*|[]@=,;:\"'<>()!?") == std::string_view::npos &&
        !IsOwnName(bare))
        onName(bare);
}

template <typename F>
void HostsReader::Line(std::string_view line, F&& onName) {
    ++m_lineNo;
    HostsOfLine(line, onName);
}

template <typename F>
bool HostsReader::Read(std::istream& in, F&& onName) {
    m_line.clear();
    m_skipping = false;
    m_warned = false;
    m_lineNo = 0;
    return m_text.Read(in, [&](std::string_view text, bool last) {
        while (!text.empty()) {
            const size_t nl = text.find('\n');
            const std::string_view part = text.substr(0, nl);
            if (!m_skipping && m_line.size() + part.size() > kMaxLineBytes) {
                if (m_warn && !m_warned)
                    m_warn("a line longer than " + std::to_string(kMaxLineBytes) +
                           " bytes on line " + std::to_string(m_lineNo + 1) + " is skipped");
                m_warned = true;
                m_skipping = true;
                m_line.clear();
            }
            if (nl == std::string_view::npos) {
                if (!m_skipping)
                    m_line.append(part);
                break;
            }
            if (m_skipping) {
                ++m_lineNo;
                m_skipping = false;
            } else if (m_line.empty()) {
                Line(part, onName);
            } else {
                m_line.append(part);
                Line(m_line, onName);
                m_line.clear();
            }
            text.remove_prefix(nl + 1);
        }
        if (last) {
            if (!m_skipping && !m_line.empty())
                Line(m_line, onName);
            m_line.clear();
        }
        return true;
    });
}

}  // namespace velkarn
