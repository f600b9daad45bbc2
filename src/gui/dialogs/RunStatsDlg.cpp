#include "gui/dialogs/RunStatsDlg.h"

#include <QGroupBox>
#include <QLabel>
#include <QLocale>
#include <QStringList>
#include <string>

#include "core/engine/FilterStatsRows.h"
#include "gui/DialogBuilder.h"
#include "gui/Resource.h"

namespace velkarn {

namespace {

using namespace res;

// 180 dialog units wide; the height follows the number of rows, 10 units each.
constexpr int kDialogWidth = 180;
constexpr int kRowHeight = 10;

QString Count(uint64_t n) {
    return QLocale(QLocale::English).toString(static_cast<qulonglong>(n));
}

}  // namespace

std::vector<std::pair<QString, QString>> CRunStatsDlg::Rows(const Summary& summary) {
    std::vector<std::pair<QString, QString>> rows;
    if (summary.failed)
        return rows;
    for (const FilterStatsRow& row : FilterStatsRows(summary.stats, summary.outputNames)) {
        // Sentence case, and the parts of a count indented under it.
        std::string text = row.Text();
        if (row.level == 0 && !text.empty() && text[0] >= 'a' && text[0] <= 'z')
            text[0] = static_cast<char>(text[0] - 'a' + 'A');
        text.insert(0, 4 * static_cast<size_t>(row.level), ' ');
        rows.emplace_back(QString::fromStdString(text), Count(row.count));
    }
    return rows;
}

QString CRunStatsDlg::Note(const Summary& summary) {
    if (summary.failed)
        return QStringLiteral(
            "The last run stopped early for want of memory: its counts are not "
            "known.");
    if (summary.aborted)
        return QStringLiteral("The run was aborted: the counts are of the names read until then.");
    return {};
}

QString CRunStatsDlg::Text(const Summary& summary) {
    QStringList lines;
    for (const auto& [name, count] : Rows(summary))
        lines << name + QStringLiteral(": ") + count;
    if (const QString note = Note(summary); !note.isEmpty())
        lines << note;
    return lines.join(QLatin1Char('\n'));
}

CRunStatsDlg::CRunStatsDlg(const Summary& summary, QWidget* parent) : QDialog(parent) {
    setObjectName(QString::fromLatin1(IDD_RUN_STATISTICS.name));
    setWindowFlags(Qt::Dialog | Qt::CustomizeWindowHint | Qt::WindowTitleHint |
                   Qt::WindowSystemMenuHint | Qt::WindowCloseButtonHint);
    setWindowTitle(QStringLiteral("Run Statistics"));

    const std::vector<std::pair<QString, QString>> rows = Rows(summary);
    const QString note = Note(summary);
    const int rowsHeight = rows.empty() ? 0 : 12 + kRowHeight * static_cast<int>(rows.size()) + 4;
    int y = 7 + rowsHeight + (rows.empty() ? 0 : 4);
    const int noteY = y;
    if (!note.isEmpty())
        y += 20;
    const int buttonY = y;
    const ControlTemplate buttons[] = {
        {ControlKind::DefPushButton, ID_OK, u"OK", kDialogWidth - 57, buttonY, 50, 14},
    };

    CDialogBuilder builder(*this, [this](int nID) {
        if (nID == ID_OK)
            accept();
    });
    const DialogUnits du = builder.Build(buttons, kDialogWidth, buttonY + 21);

    // The rows are as many as the run has tests: placed here rather than in
    // the template, in the same dialog units.
    auto place = [&du](QWidget* w, ResourceId id, int x, int top, int cx, int cy) {
        w->setObjectName(QString::fromLatin1(id.name));
        w->setGeometry(du.ToPixels(x, top, cx, cy));
        w->show();
    };
    if (!rows.empty()) {
        place(new QGroupBox(this), IDC_STATIC_STATS_GROUP, 7, 7, kDialogWidth - 14, rowsHeight);
        int top = 7 + 12;
        for (const auto& [name, count] : rows) {
            auto* nameLabel = new QLabel(name, this);
            nameLabel->setTextFormat(Qt::PlainText);
            place(nameLabel, IDC_STATIC_STATS_NAME, 14, top, 110, 8);
            auto* countLabel = new QLabel(count, this);
            countLabel->setTextFormat(Qt::PlainText);
            countLabel->setAlignment(Qt::AlignRight | Qt::AlignVCenter);
            place(countLabel, IDC_STATIC_STATS_COUNT, 124, top, kDialogWidth - 14 - 124, 8);
            top += kRowHeight;
        }
    }
    if (!note.isEmpty()) {
        auto* noteLabel = new QLabel(note, this);
        noteLabel->setTextFormat(Qt::PlainText);
        noteLabel->setWordWrap(true);
        noteLabel->setAlignment(Qt::AlignLeft | Qt::AlignTop);
        place(noteLabel, IDC_STATIC_STATS_NOTE, 7, noteY, kDialogWidth - 14, 16);
    }
}

}  // namespace velkarn
