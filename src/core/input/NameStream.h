#pragma once

#include <cstddef>
#include <cstdint>
#include <istream>
#include <optional>
#include <streambuf>
#include <string>

#include "core/input/CsvReader.h"
#include "core/input/GzipSource.h"
#include "core/input/HostsReader.h"
#include "core/input/InputForm.h"
#include "core/input/NameEncoding.h"
#include "core/input/NameReader.h"
#include "core/input/ReplayBuffer.h"
#include "core/input/TextDecoder.h"
#include "core/input/ZeroSeparated.h"
#include "core/input/ZoneReader.h"

namespace velkarn {

// The names of one opened input, whatever it holds: gzip data is known by its
// first bytes and decompressed as it is read, then the text's byte-order mark
// says how it is encoded (UTF-16 is converted to UTF-8 as it is read), and the
// form (text or zone), when not given, is known by the first lines of the
// text. A name that is not valid UTF-8 is taken for Windows-1252 and converted.
// The names go to a callback as the chunks are read, so memory does not grow
// with the input.
class NameStream {
public:
    // How much text the form is decided on: the first line that decides is
    // near the top of any real file.
    static constexpr size_t kDetectBytes = size_t{64} << 10;

    // Reads from raw, which must outlive this. With zeroSeparated, each zero
    // byte of the text separates as a line end does (-z) instead of ending it.
    NameStream(std::streambuf& raw, InputForm form, bool zeroSeparated = false)
        : m_gzip(raw), m_text(m_gzip), m_form(form) {
        if (zeroSeparated)
            m_zero.emplace(m_text);
    }

    // Hands each name to onName(std::string_view) through the text reader or
    // the zone reader (their hooks apply). False when the input failed: broken
    // compressed data (Error() says why) or a read error.
    template <typename F>
    bool Read(NameReader& text, ZoneReader& zone, HostsReader& hosts, F&& onName);
    // The same, a hosts list read with the zone reader's hooks.
    template <typename F>
    bool Read(NameReader& text, ZoneReader& zone, F&& onName) {
        HostsReader hosts;
        hosts.SetChunkHook(zone.ChunkHook());
        hosts.SetWarningHook(zone.WarningHook());
        return Read(text, zone, hosts, onName);
    }

    // Gzip data is inflated on a thread of its own, ahead of the reading
    // (GzipSource::InflateAhead: raw must be a regular file's bytes), once
    // the form is known to be one this thread parses (a zone, a hosts list,
    // CSV cells). Text is cut by the threads that test it, and this one only
    // hands it on: there the thread did not pay (on 2 and 4 CPUs the same
    // or slower). To be asked before Read.
    void InflateAhead() { m_inflateAhead = true; }
    // A thread inflates ahead (once Read has begun).
    bool InflatingAhead() const { return m_gzip.InflatingAhead(); }

    // Text, Zone, Hosts or Csv once Read has begun; Detect before.
    InputForm Form() const { return m_form; }
    // True when Read failed on a header row without the "Import Column" name.
    bool ColumnNotFound() const { return m_columnNotFound; }
    // The input's bytes taken so far (compressed ones for gzip data).
    uint64_t BytesIn() const { return m_gzip.BytesIn(); }
    const std::string& Error() const { return m_gzip.Error(); }

private:
    bool TakeHead(std::string& head);
    // The text the form's reader reads.
    std::streambuf& Text() { return m_zero ? static_cast<std::streambuf&>(*m_zero) : m_text; }

    GzipSource m_gzip;
    TextDecoder m_text;
    std::optional<ZeroSeparated> m_zero;
    InputForm m_form;
    bool m_columnNotFound = false;
    bool m_inflateAhead = false;
};

template <typename F>
bool NameStream::Read(NameReader& text, ZoneReader& zone, HostsReader& hosts, F&& onName) {
    // Names are looked at only once the text has shown a byte that is not
    // ASCII; until then they are handed on as they are.
    std::string converted;
    auto utf8 = [this, &onName, &converted](std::string_view name) {
        onName(m_text.SeenNonAscii() ? NameAsUtf8(name, converted) : name);
    };
    // Text the reader hands whole (its whole-names hook) is passed on as it
    // is only while every byte so far is ASCII, the chunk's among them.
    auto asIs = [this] { return !m_text.SeenNonAscii(); };
    // A column named for the import makes every input a CSV or TSV file.
    if (const std::string& column = text.Separators().Column(); !column.empty()) {
        m_form = InputForm::Csv;
        if (m_inflateAhead)
            m_gzip.InflateAhead();
        CsvReader csv(text.Separators(), column);
        csv.SetChunkHook(zone.ChunkHook());
        csv.SetWarningHook(zone.WarningHook());
        std::istream in(&Text());
        const bool read = csv.Read(in, utf8);
        m_columnNotFound = csv.ColumnNotFound();
        return read;
    }
    auto read = [&](std::istream& in) {
        if (m_inflateAhead && m_form != InputForm::Text)
            m_gzip.InflateAhead();
        switch (m_form) {
            case InputForm::Zone:
                return zone.Read(in, utf8);
            case InputForm::Hosts:
                return hosts.Read(in, utf8);
            default:
                return text.Read(in, utf8, asIs);
        }
    };
    if (m_form != InputForm::Detect) {
        std::istream in(&Text());
        return read(in);
    }
    std::string head;
    if (!TakeHead(head))
        return false;
    m_form = LooksLikeZone(head)                 ? InputForm::Zone
             : HostsReader::LooksLikeHosts(head) ? InputForm::Hosts
                                                 : InputForm::Text;
    ReplayBuffer replay(std::move(head), Text());
    std::istream in(&replay);
    return read(in);
}

}  // namespace velkarn
