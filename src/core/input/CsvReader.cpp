/*
 * Turns a column given as text into an index or a header name, picks the delimiter, and keeps the
 * per-stream state that the header's templates work on. Read calls StartStream first, chooses the
 * delimiter on the first chunk, then sends cell bytes through Append. TellCounts runs after the
 * last row, so a stream that stops early reports nothing.
 */
#include "core/input/CsvReader.h"

namespace velkarn {

CsvReader::CsvReader(const SeparatorSet& seps, std::string column, size_t chunkSize)
    : m_seps(seps), m_text(chunkSize) {
    std::string_view c = column;
    while (!c.empty() && (c.front() == ' ' || c.front() == '\t'))
        c.remove_prefix(1);
    while (!c.empty() && (c.back() == ' ' || c.back() == '\t'))
        c.remove_suffix(1);
    m_column = c;
    m_target = ColumnNumber(m_column);
}

size_t CsvReader::ColumnNumber(std::string_view column) {
    // Nine digits at most keep n below 10^9, so the sum cannot overflow; a longer number is taken
    // as a name.
    if (column.empty() || column.size() > 9 ||
        column.find_first_not_of("0123456789") != std::string_view::npos)
        return SIZE_MAX;
    size_t n = 0;
    for (const char c : column)
        n = n * 10 + static_cast<size_t>(c - '0');
    // "3" gives 2, while "0" is looked up in the header as a name.
    return n == 0 ? SIZE_MAX : n - 1;
}

std::string CsvReader::NotFoundMessage(const std::string& where, std::string_view column) {
    return where + ": " + NotFound(column);
}

std::string CsvReader::NotFound(std::string_view column) {
    return "no column named '" + std::string(column) + "' in the header row";
}

char CsvReader::PickDelimiter(std::string_view head) {
    size_t comma = 0, tab = 0, semicolon = 0;
    bool quoted = false;
    for (const char c : head) {
        // A doubled quote flips the flag twice, leaving it as it was.
        if (c == '"')
            quoted = !quoted;
        else if (quoted)
            continue;
        else if (c == '\n')
            break;
        else if (c == ',')
            ++comma;
        else if (c == '\t')
            ++tab;
        else if (c == ';')
            ++semicolon;
    }
    // Ties go to the comma, then the tab: 2 tabs, 2 semicolons and 1 comma give a tab.
    if (tab > comma && tab >= semicolon)
        return '\t';
    if (semicolon > comma && semicolon > tab)
        return ';';
    return ',';
}

void CsvReader::StartStream() {
    // A header match overwrote m_target in the previous stream, so each stream searches its own
    // header.
    m_target = ColumnNumber(m_column);
    m_headerDue = m_target == SIZE_MAX;
    m_notFound = false;
    m_state = State::FieldStart;
    m_field = 0;
    m_rowHasBytes = false;
    m_cellTooLong = false;
    m_cell.clear();
    m_shortRows = 0;
    m_longCells = 0;
}

void CsvReader::Append(char c) {
    // Only the cells read are held: the column's, and the header's while the
    // name is looked for.
    if (m_headerDue ? m_target != SIZE_MAX : m_field != m_target)
        return;
    // The 4097th byte sets the flag, and EndField then counts the cell instead of splitting its
    // truncated text.
    if (m_cell.size() >= kMaxCellBytes) {
        m_cellTooLong = true;
        return;
    }
    m_cell.push_back(c);
}

void CsvReader::TellCounts() {
    if (!m_warn)
        return;
    if (m_shortRows)
        m_warn(std::to_string(m_shortRows) + (m_shortRows == 1 ? " row has" : " rows have") +
               " no column " + m_column + " and gave no name");
    if (m_longCells)
        m_warn(std::to_string(m_longCells) + (m_longCells == 1 ? " cell" : " cells") +
               " of column " + m_column + " longer than " + std::to_string(kMaxCellBytes) +
               " bytes gave no name");
}

}  // namespace velkarn
