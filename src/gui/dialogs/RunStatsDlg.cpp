#include "gui/dialogs/RunStatsDlg.h"

#include <QBarCategoryAxis>
#include <QBarSeries>
#include <QBarSet>
#include <QCategoryAxis>
#include <QChart>
#include <QChartView>
#include <QFontMetrics>
#include <QGraphicsLayout>
#include <QGroupBox>
#include <QHorizontalBarSeries>
#include <QLabel>
#include <QLocale>
#include <QPushButton>
#include <QResizeEvent>
#include <QStringList>
#include <QVBoxLayout>
#include <QValueAxis>
#include <algorithm>
#include <cmath>
#include <memory>
#include <string>

#include "core/filters/FilterStatsRows.h"
#include "gui/DialogBuilder.h"
#include "gui/Resource.h"

namespace velkarn {

namespace {

using namespace res;

// The counts take a column 180 dialog units wide, its height following the
// number of rows, 10 units each; the charts stand to the right of it.
constexpr int kCountsWidth = 180;
constexpr int kRowHeight = 10;
constexpr int kChartsX = kCountsWidth;
constexpr int kLeftChartWidth = 270;
constexpr int kChartHeight = 150;
constexpr int kExtensionsX = kChartsX + kLeftChartWidth + 7;
constexpr int kExtensionsWidth = 180;
constexpr int kExtensionsLineHeight = 16;
constexpr int kWideWidth = kExtensionsX + kExtensionsWidth + 7;
constexpr int kWatchNoteHeight = 20;

// Groups the digits the English way whatever the user's locale, so 1234567 reads "1,234,567".
QString Count(uint64_t n) {
    return QLocale(QLocale::English).toString(static_cast<qulonglong>(n));
}

// A chart as the dialog shows them: no legend, no animation, little margin,
// the dialog's font for the title (in bold) and the axes.
QChartView* NewChartView(QWidget* parent, QChart* chart, const QString& title) {
    chart->legend()->hide();
    chart->setAnimationOptions(QChart::NoAnimation);
    chart->setBackgroundRoundness(0);
    chart->setMargins(QMargins(2, 2, 6, 2));
    chart->layout()->setContentsMargins(0, 0, 0, 0);
    QFont titleFont = parent->font();
    titleFont.setBold(true);
    chart->setTitleFont(titleFont);
    chart->setTitle(title);
    for (QAbstractAxis* axis : chart->axes()) {
        axis->setLabelsFont(parent->font());
        // A name cut to "..." says nothing: the axis takes the room it needs.
        axis->setTruncateLabels(false);
        // The count axis's last number stands centred under the axis's end,
        // its right half beyond the plot: the chart leaves it that room.
        if (auto* counts = qobject_cast<QCategoryAxis*>(axis);
            counts && counts->orientation() == Qt::Horizontal &&
            !counts->categoriesLabels().isEmpty()) {
            QMargins margins = chart->margins();
            const int half =
                QFontMetrics(parent->font()).horizontalAdvance(counts->categoriesLabels().last()) /
                    2 +
                2;
            margins.setRight(std::max(margins.right(), half));
            chart->setMargins(margins);
        }
    }
    auto* view = new QChartView(chart, parent);
    view->setRenderHint(QPainter::Antialiasing);
    return view;
}

// Counts from nought to a little over the largest, in a few round steps,
// each numbered as the rows are, with thousands separators ("12,760,000"):
// the value axis's own format has none and turns large counts into
// "1.276e+07". The numbers follow the axis's range and tick count.
QValueAxis* CountAxis(uint64_t largest) {
    auto* axis = new QCategoryAxis;
    axis->setLabelsPosition(QCategoryAxis::AxisLabelsPositionOnValue);
    auto busy = std::make_shared<bool>(false);
    const auto relabel = [axis, busy] {
        if (*busy)
            return;
        *busy = true;
        for (const QString& label : axis->categoriesLabels())
            axis->remove(label);
        const int ticks = std::max(axis->tickCount(), 2);
        const double low = axis->min();
        const double high = axis->max();
        axis->setStartValue(low);
        for (int i = 0; i < ticks; ++i) {
            const double value = low + (high - low) * i / (ticks - 1);
            axis->append(Count(static_cast<uint64_t>(std::llround(std::max(value, 0.0)))), value);
        }
        *busy = false;
    };
    QObject::connect(axis, &QValueAxis::rangeChanged, axis, relabel);
    QObject::connect(axis, &QValueAxis::tickCountChanged, axis, relabel);
    axis->setRange(0, static_cast<double>(std::max<uint64_t>(largest, 4)));
    axis->applyNiceNumbers();
    relabel();
    return axis;
}

// One bar a row, the first at the top, each label holding its count. The
// rows count from the bottom up, so they go in last first.
QChart* HorizontalBars(const QStringList& labels, const std::vector<uint64_t>& values) {
    auto* set = new QBarSet(QString());
    for (auto v = values.rbegin(); v != values.rend(); ++v)
        *set << static_cast<double>(*v);
    auto* series = new QHorizontalBarSeries;
    series->append(set);
    series->setBarWidth(0.75);
    auto* chart = new QChart;
    // The series and then each axis have to be on the chart before attachAxis can tie them
    // together.
    chart->addSeries(series);
    auto* rows = new QBarCategoryAxis;
    for (auto label = labels.rbegin(); label != labels.rend(); ++label)
        rows->append(*label);
    rows->setGridLineVisible(false);
    chart->addAxis(rows, Qt::AlignLeft);
    series->attachAxis(rows);
    QValueAxis* counts =
        CountAxis(values.empty() ? 0 : *std::max_element(values.begin(), values.end()));
    counts->setTickCount(3);
    chart->addAxis(counts, Qt::AlignBottom);
    series->attachAxis(counts);
    return chart;
}

// The bar of length k stands at k on a numbered axis, so that the axis can
// label every fifth length of a wide range rather than crowd every one.
QChart* LengthHistogram(const std::vector<uint64_t>& bars) {
    size_t first = 0;
    while (first + 1 < bars.size() && bars[first] == 0)
        ++first;
    auto* set = new QBarSet(QString());
    for (const uint64_t v : bars)
        *set << static_cast<double>(v);
    auto* series = new QBarSeries;
    series->append(set);
    series->setBarWidth(0.85);
    auto* chart = new QChart;
    chart->addSeries(series);
    auto* lengths = new QValueAxis;
    lengths->setLabelFormat(QStringLiteral("%.0f"));
    lengths->setRange(static_cast<double>(first) - 0.5, static_cast<double>(bars.size()) - 0.5);
    lengths->setTickType(QValueAxis::TicksDynamic);
    lengths->setTickAnchor(0);
    // A step a bar while the bars are few, so that no bar of a narrow range
    // (lengths 12 to 19) is left to be counted from a lone "15".
    const size_t span = bars.size() - first;
    lengths->setTickInterval(span <= 12 ? 1 : span <= 30 ? 5 : 10);
    lengths->setGridLineVisible(false);
    chart->addAxis(lengths, Qt::AlignBottom);
    series->attachAxis(lengths);
    QValueAxis* counts = CountAxis(bars.empty() ? 0 : *std::max_element(bars.begin(), bars.end()));
    counts->setTickCount(5);
    chart->addAxis(counts, Qt::AlignLeft);
    series->attachAxis(counts);
    return chart;
}

// An area whose one child is replaced: a note while there is nothing to
// draw, the chart once there is.
void Fill(QWidget* area, QWidget* content) {
    QLayout* layout = area->layout();
    while (QLayoutItem* item = layout->takeAt(0)) {
        delete item->widget();
        delete item;
    }
    layout->addWidget(content);
}

QLabel* CentredNote(const QString& text, QWidget* parent) {
    auto* label = new QLabel(text, parent);
    label->setTextFormat(Qt::PlainText);
    label->setWordWrap(true);
    label->setAlignment(Qt::AlignCenter);
    return label;
}

}  // namespace

std::vector<uint64_t> CRunStatsDlg::LengthBars(const OutputDistribution& d) {
    // Copies at most 65 bars, for lengths 0 to 64. With 71 entries in byLength the loop below adds
    // entries 65 to 70 to bar 64; with 65 or fewer it does not run, so bar 64 is touched only when
    // it exists.
    std::vector<uint64_t> bars(d.byLength.begin(),
                               d.byLength.begin() + static_cast<ptrdiff_t>(std::min(
                                                        d.byLength.size(), kLongestLengthBar + 1)));
    for (size_t k = kLongestLengthBar + 1; k < d.byLength.size(); ++k)
        bars[kLongestLengthBar] += d.byLength[k];
    return bars;
}

std::vector<std::pair<QString, QString>> CRunStatsDlg::Rows(const Summary& summary) {
    std::vector<std::pair<QString, QString>> rows;
    if (summary.failed)
        return rows;
    for (const FilterStatsRow& row : FilterStatsRows(summary.stats, summary.outputNames)) {
        // Sentence case, and the parts of a count indented under it.
        std::string text(row.label);
        if (row.level == 0 && !text.empty() && text[0] >= 'a' && text[0] <= 'z')
            text[0] = static_cast<char>(text[0] - 'a' + 'A');
        text.insert(0, 4 * static_cast<size_t>(row.level), ' ');
        rows.emplace_back(QString::fromStdString(text), Count(row.count));
    }
    return rows;
}

QString CRunStatsDlg::Note(const Summary& summary) {
    // Failure is tested first, so a summary with both flags set says that the counts are unknown.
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

    // What each test rejected: the tests of the rows, in their order.
    QStringList testLabels;
    std::vector<uint64_t> rejected;
    for (const FilterStatsRow& row : FilterStatsRows(summary.stats, summary.outputNames)) {
        if (row.test.empty())
            continue;
        testLabels << QString::fromUtf8(row.test.data(), static_cast<qsizetype>(row.test.size())) +
                          QStringLiteral("  ") + Count(row.count);
        rejected.push_back(row.count);
    }
    // The chart's axis leaves out a label that would overlap the one above
    // it, and the bars would then stand by the wrong names: the chart is made
    // tall enough for a line a bar, besides its title and count axis.
    const DialogUnits units(font());
    const int lineHeight = QFontMetrics(font()).height() + 8;
    const int rejectPixels = lineHeight * (static_cast<int>(testLabels.size()) + 4);
    int rejectHeight = kChartHeight;
    while (units.Y(rejectHeight) < rejectPixels)
        rejectHeight += 5;
    const int chartsBottom = 7 + rejectHeight + 5 + kChartHeight;
    // A failed run has no counts to draw either: the narrow dialog says so.
    const bool charts = !summary.failed;
    const int width = charts ? kWideWidth : kCountsWidth;
    const int rowsHeight = rows.empty() ? 0 : 12 + kRowHeight * static_cast<int>(rows.size()) + 4;
    int y = 7 + rowsHeight + (rows.empty() ? 0 : 4);
    const int noteY = y;
    if (!note.isEmpty())
        y += 20;
    const int figuresNoteY = y;
    // The watch words' chart stands in the counts' column, below them and
    // beside the other charts (below those, the dialog would be taller than
    // a laptop's screen, its OK button out of reach), with as many bars as
    // the column has room for a line each, 5 at the least: the names each
    // watch word matched, most first, each bar its word and count, the words
    // beyond the last bar but one summed on the last.
    const int watchY = figuresNoteY + 30;
    const bool watchChart = summary.lookalikes && !summary.failed;
    const int room = units.Y(chartsBottom - watchY) / lineHeight - 4;
    const size_t watchBars = std::clamp<size_t>(room > 0 ? static_cast<size_t>(room) : 0,
                                                kFewestWatchWordBars, kWatchWordBars);
    QStringList watchLabels;
    std::vector<uint64_t> watchNames;
    for (const LookalikeWordHits& h : LookalikeHitsByWord(summary.stats, watchBars)) {
        const QString word = h.word.empty() ? QStringLiteral("%1 others").arg(Count(h.words))
                                            : QString::fromStdString(h.word);
        watchLabels << word + QStringLiteral("  ") + Count(h.names);
        watchNames.push_back(h.names);
    }
    int watchHeight = kWatchNoteHeight;
    if (!watchLabels.isEmpty()) {
        const int watchPixels = lineHeight * (static_cast<int>(watchLabels.size()) + 4);
        watchHeight = kChartHeight / 2;
        while (units.Y(watchHeight) < watchPixels)
            watchHeight += 5;
    }
    const int lowest = watchChart ? std::max(chartsBottom, watchY + watchHeight) : chartsBottom;
    if (charts)
        y = std::max(y + 30, lowest + 4);
    const int buttonY = y;
    const ControlTemplate buttons[] = {
        {ControlKind::DefPushButton, ID_OK, u"OK", width - 57, buttonY, 50, 14},
    };

    CDialogBuilder builder(*this, [this](int nID) {
        if (nID == ID_OK)
            accept();
    });
    const DialogUnits du = builder.Build(buttons, width, buttonY + 21);
    // The built size is the smallest; the dialog may grow from there.
    m_firstSize = size();
    setMinimumSize(m_firstSize);
    setMaximumSize(QWIDGETSIZE_MAX, QWIDGETSIZE_MAX);
    auto anchor = [this](QWidget* w, double moveX, double moveY, double growW, double growH) {
        if (w)
            m_anchors.push_back({w, w->geometry(), moveX, moveY, growW, growH});
    };
    anchor(builder.Find<QPushButton>(ID_OK), 1, 1, 0, 0);

    // The rows are as many as the run has tests: placed here rather than in
    // the template, in the same dialog units.
    auto place = [&du](QWidget* w, ResourceId id, int x, int top, int cx, int cy) {
        w->setObjectName(QString::fromLatin1(id.name));
        w->setGeometry(du.ToPixels(x, top, cx, cy));
        w->show();
    };
    if (!rows.empty()) {
        place(new QGroupBox(this), IDC_STATIC_STATS_GROUP, 7, 7, kCountsWidth - 14, rowsHeight);
        int top = 7 + 12;
        for (const auto& [name, count] : rows) {
            auto* nameLabel = new QLabel(name, this);
            nameLabel->setTextFormat(Qt::PlainText);
            place(nameLabel, IDC_STATIC_STATS_NAME, 14, top, 110, 8);
            auto* countLabel = new QLabel(count, this);
            countLabel->setTextFormat(Qt::PlainText);
            countLabel->setAlignment(Qt::AlignRight | Qt::AlignVCenter);
            place(countLabel, IDC_STATIC_STATS_COUNT, 124, top, kCountsWidth - 14 - 124, 8);
            top += kRowHeight;
        }
    }
    if (!note.isEmpty()) {
        auto* noteLabel = new QLabel(note, this);
        noteLabel->setTextFormat(Qt::PlainText);
        noteLabel->setWordWrap(true);
        noteLabel->setAlignment(Qt::AlignLeft | Qt::AlignTop);
        place(noteLabel, IDC_STATIC_STATS_NOTE, 7, noteY, kCountsWidth - 14, 16);
    }
    if (!charts)
        return;

    QChartView* rejectView = NewChartView(this, HorizontalBars(testLabels, rejected),
                                          QStringLiteral("Names rejected by each test"));
    place(rejectView, IDC_STATS_REJECT_CHART, kChartsX, 7, kLeftChartWidth, rejectHeight);

    m_pLengthArea = new QWidget(this);
    new QVBoxLayout(m_pLengthArea);
    m_pLengthArea->layout()->setContentsMargins(0, 0, 0, 0);
    place(m_pLengthArea, IDC_STATS_LENGTH_CHART, kChartsX, 7 + rejectHeight + 5, kLeftChartWidth,
          kChartHeight);
    m_pExtensionArea = new QWidget(this);
    new QVBoxLayout(m_pExtensionArea);
    m_pExtensionArea->layout()->setContentsMargins(0, 0, 0, 0);
    place(m_pExtensionArea, IDC_STATS_EXTENSION_CHART, kExtensionsX, 7, kExtensionsWidth,
          chartsBottom - 7 - kExtensionsLineHeight - 2);
    m_pExtensionsLine = new QLabel(this);
    m_pExtensionsLine->setTextFormat(Qt::PlainText);
    m_pExtensionsLine->setWordWrap(true);
    m_pExtensionsLine->setAlignment(Qt::AlignLeft | Qt::AlignTop);
    place(m_pExtensionsLine, IDC_STATIC_STATS_EXTENSIONS, kExtensionsX + 4,
          chartsBottom - kExtensionsLineHeight, kExtensionsWidth - 4, kExtensionsLineHeight);
    m_pFiguresNote = new QLabel(this);
    m_pFiguresNote->setTextFormat(Qt::PlainText);
    m_pFiguresNote->setWordWrap(true);
    m_pFiguresNote->setAlignment(Qt::AlignLeft | Qt::AlignTop);
    place(m_pFiguresNote, IDC_STATIC_STATS_FIGURES_NOTE, 7, figuresNoteY, kCountsWidth - 14, 28);
    // The rejections and the lengths share the extra height; the extensions
    // take it all, beside them.
    anchor(rejectView, 0, 0, 0.5, 0.5);
    anchor(m_pLengthArea, 0, 0.5, 0.5, 0.5);
    anchor(m_pExtensionArea, 0.5, 0, 0.5, 1);
    anchor(m_pExtensionsLine, 0.5, 1, 0.5, 0);
    if (watchChart) {
        QWidget* watch = nullptr;
        if (watchLabels.isEmpty()) {
            watch = CentredNote(QStringLiteral("No name matched a watch word."), this);
        } else {
            // Short enough for the counts' column.
            const QString title = QStringLiteral("Names per watch word");
            watch = NewChartView(this, HorizontalBars(watchLabels, watchNames), title);
        }
        place(watch, IDC_STATS_WATCH_CHART, 7, watchY, kCountsWidth - 14, lowest - watchY);
        // It keeps the column's width and grows with the dialog's height.
        anchor(watch, 0, 0, 0, 1);
    }
    ShowDistribution(summary);
}

void CRunStatsDlg::resizeEvent(QResizeEvent* event) {
    QDialog::resizeEvent(event);
    if (m_firstSize.isEmpty())
        return;
    const int dx = std::max(width() - m_firstSize.width(), 0);
    const int dy = std::max(height() - m_firstSize.height(), 0);
    for (const Anchor& a : m_anchors) {
        const int x = a.first.x() + static_cast<int>(a.moveX * dx);
        const int y = a.first.y() + static_cast<int>(a.moveY * dy);
        a.widget->setGeometry(x, y, a.first.width() + static_cast<int>(a.growW * dx),
                              a.first.height() + static_cast<int>(a.growH * dy));
    }
}

void CRunStatsDlg::ShowDistribution(const Summary& summary) {
    // The length area is null when the dialog was built for a failed run, which has no charts to
    // fill.
    if (!m_pLengthArea)
        return;
    const std::optional<OutputDistribution>& d = summary.distribution;
    QString note = summary.distributionNote;
    // Without figures both areas show the note, or "No figures." when it is empty, and the totals
    // of an earlier call are cleared.
    if (!d) {
        const QString waiting = note.isEmpty() ? QStringLiteral("No figures.") : note;
        Fill(m_pLengthArea, CentredNote(waiting, m_pLengthArea));
        Fill(m_pExtensionArea, CentredNote(waiting, m_pExtensionArea));
        m_pExtensionsLine->clear();
        m_pFiguresNote->setText(note);
        return;
    }
    // The title speaks of "64 or more" only when byLength has more than 65 entries, which is when
    // LengthBars adds longer names to the last bar.
    const QString lengthTitle =
        d->byLength.size() > kLongestLengthBar + 1
            ? QStringLiteral("Output names by length (last bar: %1 or more)").arg(kLongestLengthBar)
            : QStringLiteral("Output names by length");
    Fill(m_pLengthArea, NewChartView(m_pLengthArea, LengthHistogram(LengthBars(*d)), lengthTitle));
    // The extensions can be unknown while the lengths are known, so the length chart above is
    // drawn either way and only this area gives the reason.
    if (d->extensionsKnown) {
        QStringList labels;
        std::vector<uint64_t> names;
        for (const OutputDistribution::Extension& e : d->topExtensions) {
            labels << QString::fromStdString(e.suffix) + QStringLiteral("  ") + Count(e.names);
            names.push_back(e.names);
        }
        // A bar chart needs at least one row to say something, so an empty list gets a sentence
        // instead; the totals are still written below it.
        if (labels.isEmpty())
            Fill(m_pExtensionArea,
                 CentredNote(QStringLiteral("No name has an extension."), m_pExtensionArea));
        else
            Fill(m_pExtensionArea,
                 NewChartView(m_pExtensionArea, HorizontalBars(labels, names),
                              QStringLiteral("Top %1 extensions").arg(labels.size())));
        m_pExtensionsLine->setText(
            QStringLiteral("%1 extensions in all; %2 names with others, %3 without one")
                .arg(Count(d->extensionKinds), Count(d->otherExtensionNames),
                     Count(d->withoutExtension)));
    } else {
        const QString why = QStringLiteral("The extensions are not known: %1.")
                                .arg(QString::fromStdString(d->extensionsProblem));
        Fill(m_pExtensionArea, CentredNote(why, m_pExtensionArea));
        m_pExtensionsLine->clear();
    }
    // A note can accompany figures as well; an empty one clears the text left by an earlier call.
    m_pFiguresNote->setText(note);
}

}  // namespace velkarn
