/*
 * Writes rows of a list as text through a callback that supplies the cells. The columns are
 * settled once from the headings, then both entry points hand their rows to the same helper, so a
 * row looks the same in either export. The callback is given the growing text itself and must
 * append to it, not replace it.
 */
#include "gui/listctrl/ListTextExport.h"

#include <algorithm>

namespace velkarn {

namespace {

std::vector<int> ExportedColumns(int column, std::span<const std::string> headers) {
    std::vector<int> columns;
    for (size_t i = 0; i < headers.size(); ++i) {
        const int c = static_cast<int>(i);
        // With the headings "#", "Name" and "Length", -1 gives columns 1 and 2, while 0 gives
        // none.
        if ((column == -1 || column == c) && headers[i] != "#")
            columns.push_back(c);
    }
    return columns;
}

void AppendRow(std::string& text, int row, const std::vector<int>& columns, bool anyColumn,
               const CellTextFn& cellText, ExportFormat format) {
    const bool lines = format == ExportFormat::Lines;
    // Cells a and b become a, TAB, b, LF as lines, but a, TAB, b, TAB, CR LF as export text.
    for (size_t i = 0; i < columns.size(); ++i) {
        if (lines && i > 0)
            text += '\t';
        cellText(row, columns[i], text);
        if (!lines)
            text += '\t';
    }
    // A list with columns gives every row a line, even when no cell of it is exported.
    if (anyColumn)
        text += lines ? "\n" : "\r\n";
}

}  // namespace

bool GetAllRowsText(std::string& text, int column, int rowCount,
                    std::span<const std::string> headers, const CellTextFn& cellText,
                    ExportFormat format) {
    const std::vector<int> columns = ExportedColumns(column, headers);
    for (int row = 0; row < rowCount; ++row)
        AppendRow(text, row, columns, !headers.empty(), cellText, format);
    // Line ends count as text too, so rows without an exported cell still give true.
    return !text.empty();
}

bool GetSelectedRowsText(std::string& text, int column, std::vector<int> selectedRows, int rowCount,
                         std::span<const std::string> headers, const CellTextFn& cellText,
                         ExportFormat format) {
    // Equal rows must be neighbours for unique to drop them: 5, 2, 5 becomes 2, 5.
    std::sort(selectedRows.begin(), selectedRows.end());
    selectedRows.erase(std::unique(selectedRows.begin(), selectedRows.end()), selectedRows.end());
    const std::vector<int> columns = ExportedColumns(column, headers);
    for (const int row : selectedRows) {
        if (row >= 0 && row < rowCount)
            AppendRow(text, row, columns, !headers.empty(), cellText, format);
    }
    return !text.empty();
}

}  // namespace velkarn
