#pragma once

#include <functional>
#include <span>
#include <string>
#include <vector>

namespace velkarn {

// How rows are written: the export text (each exported cell followed by TAB,
// each line ended by CR LF), or lines (cells between TABs, each line ended by
// LF), the "Export Format" setting's 0 and 1.
enum class ExportFormat { Text, Lines };

// The format a value of the setting names; any other value is the export text.
inline ExportFormat ExportFormatOf(int setting) {
    return setting == 1 ? ExportFormat::Lines : ExportFormat::Text;
}

// Appends the whole text of the cell at (row, column) to out.
using CellTextFn = std::function<void(int row, int column, std::string& out)>;

// The rows of a list as export text: one line per row in ascending row order,
// each exported cell followed by TAB, each line ended by CR LF. A cell is
// exported when its column is the requested one (every column for -1), except
// that a column headed "#" (row numbers) never is. Both append to text and
// return whether text is non-empty afterwards.
bool GetAllRowsText(std::string& text, int column, int rowCount,
                    std::span<const std::string> headers, const CellTextFn& cellText,
                    ExportFormat format = ExportFormat::Text);
// The same over the selected rows, in any order; rows outside the list are skipped.
bool GetSelectedRowsText(std::string& text, int column, std::vector<int> selectedRows, int rowCount,
                         std::span<const std::string> headers, const CellTextFn& cellText,
                         ExportFormat format = ExportFormat::Text);

}  // namespace velkarn
