#pragma once

#include <algorithm>
#include <cstddef>
#include <cstdint>
#include <cstring>
#include <functional>
#include <istream>
#include <string>
#include <string_view>
#include <vector>

#include "core/input/ChunkedText.h"
#include "core/input/ImportNames.h"

namespace velkarn {

// Reads one column of a CSV or TSV file ("Import Column"): the column given
// by its number (1 the first) or by the name in its header row. Cells are
// quoted as RFC 4180 has it: a quoted cell may hold the delimiter, line ends
// and doubled quotes ("a ""b"""). The delimiter is the one of comma, tab and
// semicolon that the first row holds most of outside quotes (a comma when it
// holds none). The column's cell of each row is then cut into names as text
// is (the separators, and URLs with "Import URLs"). Blank rows give nothing;
// a row too short to have the column gives nothing and is counted, and the
// count is told once at the end of the stream. With a column given by name,
// the header row gives no names, and a header without that name is an error
// (ColumnNotFound). With a number every row gives its cell, a header's too.
//
// Memory holds one chunk and the column's cell (a cell longer than
// kMaxCellBytes gives nothing, counted and told the same way); the header row
// is held only to find the name.
class CsvReader {
public:
    static constexpr size_t kChunkSize = size_t{1} << 20;
    static constexpr size_t kMaxCellBytes = 4096;
    // The first read, which the delimiter is chosen on, takes at least this
    // much: the first row of any real file.
    static constexpr size_t kHeadBytes = size_t{64} << 10;

    // column: "3" or "domain" (any letter case, blanks around it ignored).
    CsvReader(const SeparatorSet& seps, std::string column, size_t chunkSize = kChunkSize);

    void SetChunkHook(std::function<void(uint64_t)> hook) { m_text.SetChunkHook(std::move(hook)); }
    void SetWarningHook(std::function<void(const std::string&)> warn) { m_warn = std::move(warn); }

    // Hands each name of the column, in order, to onName(std::string_view).
    // The text ends at the stream's first zero byte. False when the stream
    // failed or the header lacks the column's name (ColumnNotFound()).
    template <typename F>
    bool Read(std::istream& in, F&& onName);

    bool ColumnNotFound() const { return m_notFound; }
    // Rows without the column, and cells too long, in the last stream read.
    uint64_t RowsWithoutColumn() const { return m_shortRows; }
    uint64_t LongCells() const { return m_longCells; }

    // What is told when the header of the input shown as `where` lacks the
    // column's name.
    static std::string NotFoundMessage(const std::string& where, std::string_view column);
    static std::string NotFound(std::string_view column);

    // A column given by number: its index from 0; SIZE_MAX for a name.
    static size_t ColumnNumber(std::string_view column);

private:
    enum class State : uint8_t { FieldStart, Unquoted, Quoted, QuoteInQuoted };

    static char PickDelimiter(std::string_view head);
    // The cells of one chunk of the text; false to stop (see Read).
    template <typename F>
    bool Chunk(std::string_view text, bool last, F& onName);
    void StartStream();
    // False when the header was read and lacks the name.
    template <typename F>
    bool EndField(F&& onName);
    template <typename F>
    bool EndRow(F&& onName);
    void Append(char c);
    void TellCounts();

    SeparatorSet m_seps;
    std::string m_column;
    size_t m_target;  // the column's index; SIZE_MAX until a header names it
    ChunkedText m_text;
    std::function<void(const std::string&)> m_warn;

    char m_delim = ',';
    bool m_headerDue = false;
    bool m_notFound = false;
    State m_state = State::FieldStart;
    size_t m_field = 0;
    bool m_rowHasBytes = false;
    bool m_cellTooLong = false;
    std::string m_cell;
    uint64_t m_shortRows = 0;
    uint64_t m_longCells = 0;
};

template <typename F>
bool CsvReader::EndField(F&& onName) {
    if (m_headerDue) {
        if (m_target == SIZE_MAX && !m_cellTooLong) {
            std::string_view cell = m_cell;
            while (!cell.empty() && (cell.front() == ' ' || cell.front() == '\t'))
                cell.remove_prefix(1);
            while (!cell.empty() && (cell.back() == ' ' || cell.back() == '\t'))
                cell.remove_suffix(1);
            if (cell.size() == m_column.size() &&
                std::equal(cell.begin(), cell.end(), m_column.begin(), [](char a, char b) {
                    auto lower = [](char c) {
                        return c >= 'A' && c <= 'Z' ? static_cast<char>(c - 'A' + 'a') : c;
                    };
                    return lower(a) == lower(b);
                }))
                m_target = m_field;
        }
    } else if (m_field == m_target) {
        if (m_cellTooLong)
            ++m_longCells;
        else
            SplitNames(m_cell, m_seps, [&onName](std::string_view name) {
                onName(name);
                return true;
            });
    }
    ++m_field;
    m_cell.clear();
    m_cellTooLong = false;
    m_state = State::FieldStart;
    return true;
}

template <typename F>
bool CsvReader::EndRow(F&& onName) {
    if (!m_rowHasBytes) {
        m_state = State::FieldStart;
        return true;  // a blank row
    }
    EndField(onName);
    if (m_headerDue) {
        m_headerDue = false;
        if (m_target == SIZE_MAX) {
            m_notFound = true;
            return false;
        }
    } else if (m_field <= m_target) {
        ++m_shortRows;
    }
    m_field = 0;
    m_rowHasBytes = false;
    return true;
}

template <typename F>
bool CsvReader::Read(std::istream& in, F&& onName) {
    StartStream();
    bool first = true;
    return m_text.Read(
        in,
        [&](std::string_view text, bool last) {
            if (first) {
                m_delim = PickDelimiter(text);
                first = false;
            }
            return Chunk(text, last, onName);
        },
        kHeadBytes);
}

template <typename F>
bool CsvReader::Chunk(std::string_view text, bool last, F& onName) {
    const char d = m_delim;
    for (const char c : text) {
        switch (m_state) {
            case State::FieldStart:
                if (c == '"') {
                    m_state = State::Quoted;
                    m_rowHasBytes = true;
                    continue;
                }
                m_state = State::Unquoted;
                [[fallthrough]];
            case State::Unquoted:
                if (c == d) {
                    m_rowHasBytes = true;
                    EndField(onName);
                } else if (c == '\n') {
                    if (!EndRow(onName))
                        return false;
                } else if (c != '\r') {
                    m_rowHasBytes = true;
                    Append(c);
                }
                break;
            case State::Quoted:
                if (c == '"')
                    m_state = State::QuoteInQuoted;
                else
                    Append(c);
                break;
            case State::QuoteInQuoted:
                if (c == '"') {
                    Append(c);
                    m_state = State::Quoted;
                } else if (c == d) {
                    EndField(onName);
                } else if (c == '\n') {
                    if (!EndRow(onName))
                        return false;
                } else if (c != '\r') {
                    // Text after a closing quote ("ab"c) stays in the cell.
                    Append(c);
                    m_state = State::Unquoted;
                }
                break;
        }
    }
    if (last) {
        if ((m_rowHasBytes || m_state != State::FieldStart) && !EndRow(onName))
            return false;
        if (m_headerDue && !m_notFound) {
            m_notFound = true;  // no header row at all
            return false;
        }
        TellCounts();
    }
    return true;
}

}  // namespace velkarn
