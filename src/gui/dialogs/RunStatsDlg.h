#pragma once

#include <QDialog>
#include <QRect>
#include <QSize>
#include <QString>
#include <cstdint>
#include <optional>
#include <utility>
#include <vector>

#include "core/filters/FilterStats.h"
#include "core/filters/OutputDistribution.h"

class QLabel;

namespace velkarn {

// What the last finished filter run did with the names it read: how many
// passed, how many of those the output list refused as duplicates, and how
// many each test rejected; beside the counts, the same as a chart, and the
// output list by length and by extension; after a run with the lookalikes
// filter, the names matched per watch word under them. Shown by the main window on
// request; the counts as text are the tooltip of the output list's count.
class CRunStatsDlg : public QDialog {
    Q_OBJECT

public:
    // A finished run, as the window took it over once the worker was done.
    struct Summary {
        FilterStats stats;
        uint64_t outputNames = 0;  // in the output list when the run ended
        bool aborted = false;      // stopped by Abort!: the counts are of the names read
        bool failed = false;       // stopped for want of memory: no counts
        bool lookalikes = false;   // the lookalikes filter ran (kept or rejected)
        // The output list's figures, worked out after the run off the
        // window's thread; until then, or when they cannot be had, the note
        // says why there are none.
        std::optional<OutputDistribution> distribution;
        QString distributionNote;
    };

    explicit CRunStatsDlg(const Summary& summary, QWidget* parent = nullptr);

    // Shows the output list's figures (or the note) of the summary, for
    // figures that were worked out while the dialog was open.
    void ShowDistribution(const Summary& summary);

    // The rows, a name and a count each, in the order shown; empty for a
    // failed run.
    static std::vector<std::pair<QString, QString>> Rows(const Summary& summary);
    // The line under the rows: why the counts are short, or nothing.
    static QString Note(const Summary& summary);
    // Rows and note as plain text, one "name: count" a line.
    static QString Text(const Summary& summary);

    // The bars of the length chart: lengths from 0 to the last shown, the
    // last one also counting every longer name.
    static std::vector<uint64_t> LengthBars(const OutputDistribution& d);
    static constexpr size_t kLongestLengthBar = 64;
    // The bars of the watch words chart at most, the last one summing the
    // words beyond the others when there are more; fewer where the counts'
    // column beside the other charts has no room for them, but never fewer
    // than the least.
    static constexpr size_t kWatchWordBars = 12;
    static constexpr size_t kFewestWatchWordBars = 5;

protected:
    // The charts share a larger dialog; the counts keep their place.
    void resizeEvent(QResizeEvent* event) override;

private:
    // How a control follows a dialog larger than its first size: the parts
    // of the extra width and height by which it moves and grows.
    struct Anchor {
        QWidget* widget;
        QRect first;
        double moveX, moveY, growW, growH;
    };
    std::vector<Anchor> m_anchors;
    QSize m_firstSize;
    QWidget* m_pLengthArea = nullptr;
    QWidget* m_pExtensionArea = nullptr;
    QLabel* m_pExtensionsLine = nullptr;
    QLabel* m_pFiguresNote = nullptr;
};

}  // namespace velkarn
