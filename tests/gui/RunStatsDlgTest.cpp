#include "gui/dialogs/RunStatsDlg.h"

#include <gtest/gtest.h>

#include <QAbstractBarSeries>
#include <QApplication>
#include <QBarCategoryAxis>
#include <QBarSet>
#include <QChart>
#include <QChartView>
#include <QGraphicsScene>
#include <QGraphicsTextItem>
#include <QLabel>
#include <QRegularExpression>
#include <QTest>
#include <algorithm>
#include <fstream>
#include <memory>
#include <string>
#include <vector>

#include "../core/TestUtil.h"
#include "core/filters/FilterTable.h"
#include "core/filters/PublicSuffixIndex.h"
#include "core/list/SerStringArray.h"
#include "gui/Resource.h"

namespace velkarn {
namespace {

QString Name(res::ResourceId id) {
    return QString::fromLatin1(id.name);
}

// A finished run of 7 names read, 5 of them in the output list, with the
// output list's figures under a small suffix list of our own.
CRunStatsDlg::Summary RunOfSeven() {
    test::TempDir dir;
    // The stream is a temporary that closes at the end of this statement, so the file is complete
    // before LoadFile reads it.
    std::ofstream(dir / "list.dat", std::ios::binary)
        << "// ===BEGIN ICANN DOMAINS===\ncom\nuk\nco.uk\n// ===END ICANN DOMAINS===\n";
    const auto suffixes = PublicSuffixIndex::LoadFile((dir / "list.dat").string());
    EXPECT_NE(suffixes, nullptr);
    CSerStringArray output(true);
    // The lengths are 9, 9, 10, 5 and 15. The longer suffix co.uk wins over uk, and plain has no
    // dot and so no extension.
    for (const char* name : {"hello.com", "world.com", "shop.co.uk", "plain", "longer.name.com"})
        output.AddName(name);
    CRunStatsDlg::Summary summary;
    // Five passes match the five names in the output list; the two length rejections bring the
    // total to seven.
    for (FilterVerdict v : {FilterVerdict::Passed, FilterVerdict::Passed, FilterVerdict::Passed,
                            FilterVerdict::Passed, FilterVerdict::Passed, FilterVerdict::Length,
                            FilterVerdict::Length})
        summary.stats.Count(v);
    summary.outputNames = output.GetSize();
    summary.distribution = ComputeOutputDistribution(output, suffixes.get());
    return summary;
}

// Returns null when the area is missing or holds no chart, which the tests also use to see that a
// note stands in a chart's place.
QChart* ChartOf(const QWidget& dlg, res::ResourceId area) {
    const auto* widget = dlg.findChild<QWidget*>(Name(area));
    if (!widget)
        return nullptr;
    auto* view = widget->findChild<QChartView*>();
    // findChild looks at descendants only, so an area that is itself the chart view needs this
    // second look.
    if (!view && widget->inherits("QChartView"))
        view = static_cast<QChartView*>(const_cast<QWidget*>(widget));
    return view ? view->chart() : nullptr;
}

// The value axis is passed over. A chart without a category axis gives an empty list.
QStringList CategoriesOf(QChart* chart) {
    for (QAbstractAxis* axis : chart->axes())
        if (auto* categories = qobject_cast<QBarCategoryAxis*>(axis))
            return categories->categories();
    return {};
}

std::vector<double> BarsOf(QChart* chart) {
    std::vector<double> values;
    // value(0) is null for a chart without series, and qobject_cast passes null on, so an empty
    // chart gives an empty vector. Only the first set of the first series is read.
    const auto* series = qobject_cast<QAbstractBarSeries*>(chart->series().value(0));
    if (!series || series->barSets().isEmpty())
        return values;
    const QBarSet* set = series->barSets().front();
    for (int i = 0; i < set->count(); ++i)
        values.push_back(set->at(i));
    return values;
}

// A chart of rows lists them from the bottom up: the rows as seen, top down.
template <typename List>
List TopDown(List rows) {
    // The list came in by value, so the caller's own order is untouched.
    std::reverse(rows.begin(), rows.end());
    return rows;
}

// Every picture and line of the dialog lies inside it at its own size, no
// line of text is cut short, and each chart's axes leave its bars the room
// to be read.
void ExpectNothingClipped(const QWidget& dlg) {
    for (const QChartView* view : dlg.findChildren<QChartView*>()) {
        SCOPED_TRACE(view->chart()->title().toStdString());
        EXPECT_GT(view->chart()->plotArea().width(), view->width() / 4.0);
        EXPECT_GT(view->chart()->plotArea().height(), view->height() / 2.0);
        for (const QAbstractAxis* axis : view->chart()->axes())
            EXPECT_FALSE(axis->labelsTruncated());
    }
    const QRect inside(QPoint(0, 0), dlg.size());
    // geometry() is relative to the parent, so only direct children can be compared with the
    // dialog's rectangle.
    for (const QWidget* child : dlg.findChildren<QWidget*>(Qt::FindDirectChildrenOnly)) {
        SCOPED_TRACE(child->objectName().toStdString());
        EXPECT_TRUE(inside.contains(child->geometry()));
        const auto* label = qobject_cast<const QLabel*>(child);
        if (!label) {
            continue;
        }
        // A wrapped label that is too small loses lines at the bottom, an unwrapped one loses text
        // at the side, so each is measured in its own direction.
        if (label->wordWrap()) {
            EXPECT_LE(label->heightForWidth(label->width()), label->height())
                << label->text().toStdString();
        } else {
            EXPECT_LE(label->sizeHint().width(), label->width()) << label->text().toStdString();
        }
    }
}

TEST(RunStatsDlg, ChartsShowTheRejectionsAndTheOutputListsFigures) {
    const CRunStatsDlg::Summary summary = RunOfSeven();
    CRunStatsDlg dlg(summary);
    dlg.show();
    ASSERT_TRUE(QTest::qWaitForWindowExposed(&dlg));
    ExpectNothingClipped(dlg);

    QChart* rejected = ChartOf(dlg, res::IDC_STATS_REJECT_CHART);
    ASSERT_NE(rejected, nullptr);
    const QStringList tests = TopDown(CategoriesOf(rejected));
    // Every test but those that show only when they rejected names (the
    // reject and keep lists, the dictionary words, the lookalikes, the valid
    // host names), as in the rows.
    const auto always = static_cast<size_t>(
        std::count_if(FilterTable().begin(), FilterTable().end(),
                      [](const FilterRow& row) { return row.shown != StatsLine::IfAny; }));
    ASSERT_EQ(tests.size(), static_cast<qsizetype>(always));
    EXPECT_EQ(tests.front(), QStringLiteral("length  2"));
    EXPECT_EQ(tests.back(), QStringLiteral("idn conversion  0"));
    std::vector<double> rejections(always, 0.0);
    rejections[0] = 2;
    EXPECT_EQ(TopDown(BarsOf(rejected)), rejections);

    QChart* lengths = ChartOf(dlg, res::IDC_STATS_LENGTH_CHART);
    ASSERT_NE(lengths, nullptr);
    std::vector<double> byLength(16, 0.0);
    byLength[5] = 1;   // plain
    byLength[9] = 2;   // hello.com world.com
    byLength[10] = 1;  // shop.co.uk
    byLength[15] = 1;  // longer.name.com
    EXPECT_EQ(BarsOf(lengths), byLength);

    QChart* extensions = ChartOf(dlg, res::IDC_STATS_EXTENSION_CHART);
    ASSERT_NE(extensions, nullptr);
    EXPECT_EQ(TopDown(CategoriesOf(extensions)),
              (QStringList{QStringLiteral("com  3"), QStringLiteral("co.uk  1")}));
    EXPECT_EQ(TopDown(BarsOf(extensions)), (std::vector<double>{3, 1}));
    const auto* line = dlg.findChild<QLabel*>(Name(res::IDC_STATIC_STATS_EXTENSIONS));
    ASSERT_NE(line, nullptr);
    EXPECT_EQ(line->text(),
              QStringLiteral("2 extensions in all; 0 names with others, 1 without one"));
}

// The texts of the chart's axis labels that are drawn, top down.
QStringList DrawnLabels(const QChartView& view) {
    std::vector<std::pair<qreal, QString>> drawn;
    for (const QGraphicsItem* item : view.scene()->items()) {
        const auto* text = dynamic_cast<const QGraphicsTextItem*>(item);
        if (text && text->isVisible() && !text->toPlainText().isEmpty())
            drawn.emplace_back(text->sceneBoundingRect().center().y(), text->toPlainText());
    }
    std::sort(drawn.begin(), drawn.end());
    QStringList texts;
    for (const auto& [y, t] : drawn)
        texts << t;
    return texts;
}

TEST(RunStatsDlg, TheRejectionsChartLabelsEveryBarAndTheDialogCanBeResized) {
    // A run in which every test rejected names: the most bars there can be.
    CRunStatsDlg::Summary summary;
    for (size_t v = 0; v < kFilterVerdictCount; ++v)
        for (size_t k = 0; k <= v; ++k)
            summary.stats.Count(static_cast<FilterVerdict>(v));
    summary.outputNames = 1;
    summary.distributionNote = QStringLiteral("Working out the output list's figures...");
    CRunStatsDlg dlg(summary);
    dlg.show();
    ASSERT_TRUE(QTest::qWaitForWindowExposed(&dlg));
    const QSize first = dlg.size();
    for (const QSize size : {first, first + QSize(300, 200)}) {
        SCOPED_TRACE(size.width());
        dlg.resize(size);
        QApplication::processEvents();
        EXPECT_EQ(dlg.size(), size);
        ExpectNothingClipped(dlg);
        auto* view = dlg.findChild<QChartView*>(Name(res::IDC_STATS_REJECT_CHART));
        ASSERT_NE(view, nullptr);
        const QStringList categories = TopDown(CategoriesOf(view->chart()));
        ASSERT_EQ(categories.size(), static_cast<qsizetype>(kFilterVerdictCount - 1));
        // Each category's label is drawn, in the order of the bars (the
        // drawn text has its blanks run together); the chart's title and the
        // count axis's numbers are drawn as well.
        QStringList wanted;
        for (const QString& c : categories)
            wanted << c.simplified();
        QStringList drawnCategories;
        for (const QString& t : DrawnLabels(*view))
            if (wanted.contains(t.simplified()))
                drawnCategories << t.simplified();
        EXPECT_EQ(drawnCategories, wanted);
    }
}

// After a run with the lookalikes filter, a chart of the names each watch
// word matched: most first, each bar labelled with its word and count, the
// words beyond the last bar but one summed on it; a run that matched none
// says so, and a run without the filter has no such chart.
TEST(RunStatsDlg, TheWatchWordsChartShowsTheNamesEachWordMatched) {
    std::vector<std::string> words;
    std::vector<uint64_t> hits;
    for (int i = 0; i < 15; ++i) {
        words.push_back("brand" + std::to_string(i));
        hits.push_back(static_cast<uint64_t>(i) + 1);  // brand14 matched most
    }
    hits[3] = 1234567;
    hits[5] = 0;  // matched nothing: no bar
    CRunStatsDlg::Summary summary = RunOfSeven();
    summary.lookalikes = true;
    summary.stats.m_lookalikeWords = std::make_shared<const std::vector<std::string>>(words);
    summary.stats.m_lookalikeHits = hits;
    CRunStatsDlg dlg(summary);
    dlg.show();
    ASSERT_TRUE(QTest::qWaitForWindowExposed(&dlg));
    const QSize first = dlg.size();
    for (const QSize size : {first, first + QSize(200, 150)}) {
        SCOPED_TRACE(size.width());
        dlg.resize(size);
        QApplication::processEvents();
        ExpectNothingClipped(dlg);
        QChart* chart = ChartOf(dlg, res::IDC_STATS_WATCH_CHART);
        ASSERT_NE(chart, nullptr);
        // The words most matched first, as many as there are bars but the
        // last, which sums the rest: no name is lost from the chart.
        const QStringList ordered = {
            QStringLiteral("brand3  1,234,567"), QStringLiteral("brand14  15"),
            QStringLiteral("brand13  14"),       QStringLiteral("brand12  13"),
            QStringLiteral("brand11  12"),       QStringLiteral("brand10  11"),
            QStringLiteral("brand9  10"),        QStringLiteral("brand8  9"),
            QStringLiteral("brand7  8"),         QStringLiteral("brand6  7"),
            QStringLiteral("brand4  5"),
        };
        const std::vector<double> orderedBars = {1234567, 15, 14, 13, 12, 11, 10, 9, 8, 7, 5};
        const QStringList got = TopDown(CategoriesOf(chart));
        const std::vector<double> bars = TopDown(BarsOf(chart));
        ASSERT_GE(got.size(), static_cast<qsizetype>(CRunStatsDlg::kFewestWatchWordBars));
        ASSERT_LE(got.size(), static_cast<qsizetype>(CRunStatsDlg::kWatchWordBars));
        const qsizetype named = got.size() - 1;
        QStringList expected = ordered.mid(0, named);
        double rest = 0;
        for (size_t i = 0; i < hits.size(); ++i)
            rest += static_cast<double>(hits[i]);
        for (qsizetype i = 0; i < named; ++i)
            rest -= orderedBars[static_cast<size_t>(i)];
        const qsizetype others = 14 - named;  // 14 words matched a name
        expected << QStringLiteral("%1 others  %2")
                        .arg(others)
                        .arg(QLocale(QLocale::English).toString(static_cast<qulonglong>(rest)));
        EXPECT_EQ(got, expected);
        std::vector<double> expectedBars(orderedBars.begin(), orderedBars.begin() + named);
        expectedBars.push_back(rest);
        EXPECT_EQ(bars, expectedBars);
        // Every bar's label is drawn, in the order of the bars.
        auto* view = dlg.findChild<QChartView*>(Name(res::IDC_STATS_WATCH_CHART));
        ASSERT_NE(view, nullptr);
        QStringList wanted;
        for (const QString& c : expected)
            wanted << c.simplified();
        QStringList drawn;
        for (const QString& t : DrawnLabels(*view))
            if (wanted.contains(t.simplified()))
                drawn << t.simplified();
        EXPECT_EQ(drawn, wanted);
        // In the counts' column, below the counts and left of the other
        // charts, inside the dialog, above its button.
        const auto* reject = dlg.findChild<QWidget*>(Name(res::IDC_STATS_REJECT_CHART));
        const auto* counts = dlg.findChild<QWidget*>(Name(res::IDC_STATIC_STATS_GROUP));
        ASSERT_NE(reject, nullptr);
        ASSERT_NE(counts, nullptr);
        EXPECT_GT(view->geometry().top(), counts->geometry().bottom());
        EXPECT_LT(view->geometry().right(), reject->geometry().left());
        EXPECT_LT(view->geometry().bottom(),
                  dlg.findChild<QWidget*>(Name(res::ID_OK))->geometry().top());
    }
    // The chart makes the dialog no taller than it is without it: with many
    // watch words it still fits the screens the dialog fits.
    summary.lookalikes = false;
    CRunStatsDlg without(summary);
    EXPECT_EQ(first.height(), without.size().height());
    summary.lookalikes = true;

    summary.stats.m_lookalikeHits.assign(words.size(), 0);
    CRunStatsDlg none(summary);
    const auto* note = none.findChild<QLabel*>(Name(res::IDC_STATS_WATCH_CHART));
    ASSERT_NE(note, nullptr);
    EXPECT_EQ(note->text(), QStringLiteral("No name matched a watch word."));

    summary.lookalikes = false;
    CRunStatsDlg off(summary);
    EXPECT_EQ(off.findChild<QWidget*>(Name(res::IDC_STATS_WATCH_CHART)), nullptr);
}

// A narrow range of lengths, as a run with tight length bounds gives: every
// bar's length is numbered under it, not a lone "15" among eight bars; a
// wide range is numbered every fifth.
TEST(RunStatsDlg, TheLengthAxisNumbersEveryBarOfANarrowRange) {
    struct Case {
        size_t first, last;
        const char* numbers;
    };
    for (const Case& c :
         {Case{12, 19, "12 13 14 15 16 17 18 19"}, Case{3, 30, "5 10 15 20 25 30"}}) {
        SCOPED_TRACE(c.first);
        CRunStatsDlg::Summary summary;
        OutputDistribution d;
        d.byLength.assign(c.last + 1, 0);
        for (size_t k = c.first; k <= c.last; ++k)
            d.byLength[k] = 100 + k;
        d.names = 1000;
        summary.outputNames = 1000;
        summary.distribution = d;
        CRunStatsDlg dlg(summary);
        dlg.show();
        ASSERT_TRUE(QTest::qWaitForWindowExposed(&dlg));
        QChart* chart = ChartOf(dlg, res::IDC_STATS_LENGTH_CHART);
        ASSERT_NE(chart, nullptr);
        const qreal bottom = chart->mapToScene(chart->plotArea().bottomLeft()).y();
        QStringList under;  // the numbers drawn below the bars, left to right
        std::vector<std::pair<qreal, QString>> drawn;
        for (const QGraphicsItem* item : chart->scene()->items()) {
            const auto* text = dynamic_cast<const QGraphicsTextItem*>(item);
            if (text && text->isVisible() && text->sceneBoundingRect().top() >= bottom)
                drawn.emplace_back(text->sceneBoundingRect().center().x(), text->toPlainText());
        }
        std::sort(drawn.begin(), drawn.end());
        for (const auto& [x, t] : drawn)
            under << t;
        EXPECT_EQ(under.join(QLatin1Char(' ')).toStdString(), c.numbers);
    }
}

// A zone-sized run: every chart's count axis numbers its steps as the rows
// count, with thousands separators, never as 12760000 or 1.276e+07.
TEST(RunStatsDlg, CountAxesNumberLargeCountsWithThousandsSeparators) {
    CRunStatsDlg::Summary summary;
    summary.stats.m_byVerdict[static_cast<size_t>(FilterVerdict::Passed)] = 20'000'000;
    summary.stats.m_byVerdict[static_cast<size_t>(FilterVerdict::Length)] = 12'760'000;
    summary.outputNames = 20'000'000;
    OutputDistribution d;
    d.names = 20'000'000;
    d.byLength.assign(12, 0);
    d.byLength[9] = 11'000'000;
    d.byLength[11] = 9'000'000;
    d.extensionsKnown = true;
    d.topExtensions = {{"com", 15'500'000}, {"net", 4'500'000}};
    d.extensionKinds = 2;
    summary.distribution = d;
    CRunStatsDlg dlg(summary);
    dlg.show();
    ASSERT_TRUE(QTest::qWaitForWindowExposed(&dlg));
    ExpectNothingClipped(dlg);

    const QRegularExpression grouped(QStringLiteral("^(0|[1-9][0-9]{0,2}(,[0-9]{3})*)$"));
    for (res::ResourceId id : {res::IDC_STATS_REJECT_CHART, res::IDC_STATS_LENGTH_CHART,
                               res::IDC_STATS_EXTENSION_CHART}) {
        SCOPED_TRACE(id.name);
        QChart* chart = ChartOf(dlg, id);
        ASSERT_NE(chart, nullptr);
        const QStringList bars = CategoriesOf(chart);
        QStringList numbers;  // the drawn labels that are neither the title nor a bar's
        for (QGraphicsItem* item : chart->scene()->items()) {
            const auto* text = dynamic_cast<const QGraphicsTextItem*>(item);
            if (!text || !text->isVisible())
                continue;
            const QString t = text->toPlainText().simplified();
            if (t.isEmpty() || t == chart->title().simplified())
                continue;
            bool isBar = false;
            for (const QString& bar : bars)
                isBar = isBar || bar.simplified() == t;
            if (isBar)
                continue;
            numbers << t;
            // Drawn whole inside the chart, the last step's number too.
            EXPECT_TRUE(
                QRectF(QPointF(0, 0), QSizeF(chart->size())).contains(text->sceneBoundingRect()))
                << t.toStdString();
        }
        // The length axis numbers lengths; each count axis reaches past the
        // largest bar and says so in separated thousands.
        bool sawMillions = false;
        for (const QString& n : numbers) {
            EXPECT_TRUE(grouped.match(n).hasMatch()) << n.toStdString();
            sawMillions = sawMillions || n.count(QLatin1Char(',')) == 2;
        }
        EXPECT_TRUE(sawMillions) << numbers.join(QLatin1Char(' ')).toStdString();
    }
}

// Opened before the figures are worked out, the dialog says so in their
// place, and shows them when the window hands them over.
TEST(RunStatsDlg, FiguresWorkedOutWhileOpenReplaceTheNote) {
    CRunStatsDlg::Summary summary = RunOfSeven();
    // The figures are set aside before the reset, so that the same summary can be shown first
    // without them and then with them.
    const std::optional<OutputDistribution> figures = summary.distribution;
    summary.distribution.reset();
    summary.distributionNote = QStringLiteral("Working out the output list's figures...");
    CRunStatsDlg dlg(summary);
    dlg.show();
    ASSERT_TRUE(QTest::qWaitForWindowExposed(&dlg));
    EXPECT_EQ(ChartOf(dlg, res::IDC_STATS_LENGTH_CHART), nullptr);
    EXPECT_EQ(ChartOf(dlg, res::IDC_STATS_EXTENSION_CHART), nullptr);
    EXPECT_NE(ChartOf(dlg, res::IDC_STATS_REJECT_CHART), nullptr);  // the counts are known
    const auto* note = dlg.findChild<QLabel*>(Name(res::IDC_STATIC_STATS_FIGURES_NOTE));
    ASSERT_NE(note, nullptr);
    EXPECT_EQ(note->text(), summary.distributionNote);
    ExpectNothingClipped(dlg);

    summary.distribution = figures;
    summary.distributionNote.clear();
    dlg.ShowDistribution(summary);
    EXPECT_NE(ChartOf(dlg, res::IDC_STATS_LENGTH_CHART), nullptr);
    EXPECT_NE(ChartOf(dlg, res::IDC_STATS_EXTENSION_CHART), nullptr);
    // The pointer was found before the call, so the label has to be emptied in place and not
    // deleted.
    EXPECT_TRUE(note->text().isEmpty());
    // Layout work that was posted has to run before the new charts are measured.
    QApplication::processEvents();
    ExpectNothingClipped(dlg);

    // Without a suffix list, the extensions say why they are missing.
    summary.distribution->extensionsKnown = false;
    summary.distribution->extensionsProblem = "the public suffix list \"/x.dat\" cannot be read";
    dlg.ShowDistribution(summary);
    EXPECT_EQ(ChartOf(dlg, res::IDC_STATS_EXTENSION_CHART), nullptr);
    const auto* area = dlg.findChild<QWidget*>(Name(res::IDC_STATS_EXTENSION_CHART));
    ASSERT_NE(area, nullptr);
    // The area outlives its chart and holds a label with the reason instead.
    const auto* why = area->findChild<QLabel*>();
    ASSERT_NE(why, nullptr);
    EXPECT_TRUE(why->text().contains(QStringLiteral("/x.dat")));
}

TEST(RunStatsDlg, TheLastLengthBarHoldsEveryLongerName) {
    OutputDistribution d;
    d.byLength.assign(100, 0);
    d.byLength[3] = 7;
    // The constant must lie above 3 and below 65 for the four counts in this test to stay apart.
    d.byLength[CRunStatsDlg::kLongestLengthBar] = 1;
    d.byLength[65] = 2;
    d.byLength[99] = 4;
    const std::vector<uint64_t> bars = CRunStatsDlg::LengthBars(d);
    ASSERT_EQ(bars.size(), CRunStatsDlg::kLongestLengthBar + 1);
    EXPECT_EQ(bars[3], 7u);
    // The last bar adds its own length to the longer ones: 1 + 2 + 4 = 7.
    EXPECT_EQ(bars.back(), 7u);
    // With 10 entries there is nothing to gather, and the counts come back unchanged instead of
    // being padded to the full number of bars.
    d.byLength.resize(10);
    EXPECT_EQ(CRunStatsDlg::LengthBars(d), d.byLength);
}

}  // namespace
}  // namespace velkarn
