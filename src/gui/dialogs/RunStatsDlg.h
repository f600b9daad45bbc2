#pragma once

#include <QDialog>
#include <QString>
#include <cstdint>
#include <utility>
#include <vector>

#include "core/engine/FilterStats.h"

namespace velkarn {

// What the last finished filter run did with the names it read: how many
// passed, how many of those the output list refused as duplicates, and how
// many each test rejected. Shown by the main window on request; the same
// text is the tooltip of the output list's count.
class CRunStatsDlg : public QDialog {
    Q_OBJECT

public:
    // A finished run, as the window took it over once the worker was done.
    struct Summary {
        FilterStats stats;
        uint64_t outputNames = 0;  // in the output list when the run ended
        bool aborted = false;      // stopped by Abort!: the counts are of the names read
        bool failed = false;       // stopped for want of memory: no counts
    };

    explicit CRunStatsDlg(const Summary& summary, QWidget* parent = nullptr);

    // The rows, a name and a count each, in the order shown; empty for a
    // failed run.
    static std::vector<std::pair<QString, QString>> Rows(const Summary& summary);
    // The line under the rows: why the counts are short, or nothing.
    static QString Note(const Summary& summary);
    // Rows and note as plain text, one "name: count" a line.
    static QString Text(const Summary& summary);
};

}  // namespace velkarn
