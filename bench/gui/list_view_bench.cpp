// A list view of 10,000,000 rows against the same view of 100 rows, in the
// same run: setting the row count, painting the visible rows and scrolling by
// a row must cost about the same (ratio near 1). A QTableView on a
// QAbstractTableModel is measured the same way for comparison.
#include <benchmark/benchmark.h>

#include <QAbstractTableModel>
#include <QApplication>
#include <QHeaderView>
#include <QImage>
#include <QScrollBar>
#include <QTableView>
#include <chrono>
#include <string>

#include "gui/listctrl/StyledListCtrl.h"

using namespace velkarn;

namespace {

constexpr int kSmall = 100;
constexpr int kBig = 10'000'000;
// The row-count benchmarks add this many rows and then take them away again, so the small view
// moves between 100 and 1,100 rows and the big one between 10,000,000 and 10,001,000.
constexpr int kGrowth = 1000;

using Clock = std::chrono::steady_clock;
double Seconds(Clock::time_point a, Clock::time_point b) {
    return std::chrono::duration<double>(b - a).count();
}

// Gives both views the same columns and size, so that only the row count differs. Cell text is
// made on request by the callback, with no strings stored per row: row 0 yields "1" and
// "name0.com".
void Setup(CStyledListCtrl& list, int rows) {
    list.InsertColumn(0, QStringLiteral("#"), Qt::AlignLeft, 48);
    list.InsertColumn(1, QStringLiteral("Domains"), Qt::AlignLeft, 330);
    list.SetCellTextSource([](int row, int column, std::string& text) {
        text = column == 0 ? std::to_string(row + 1) : "name" + std::to_string(row) + ".com";
    });
    list.resize(400, 600);
    list.SetItemCount(rows);
}

// The stock alternative: a table model whose row count grows with
// beginInsertRows, as a virtual list would.
class CountModel : public QAbstractTableModel {
public:
    explicit CountModel(int rows) : m_rows(rows) {}
    // A valid parent has no children, which keeps the model a flat table rather than a tree.
    int rowCount(const QModelIndex& parent = {}) const override {
        return parent.isValid() ? 0 : m_rows;
    }
    int columnCount(const QModelIndex& parent = {}) const override {
        return parent.isValid() ? 0 : 2;
    }
    // Roles other than the display text get an empty QVariant, which leaves fonts, colours and
    // alignment to the view's defaults.
    QVariant data(const QModelIndex& index, int role) const override {
        if (role != Qt::DisplayRole)
            return {};
        return index.column() == 0 ? QString::number(index.row() + 1)
                                   : QStringLiteral("name%1.com").arg(index.row());
    }
    // The range given to beginInsertRows includes its last row: growing 100 rows by 1000 announces
    // 100 to 1099. The count must change between the begin and end calls, and by must be positive.
    void Grow(int by) {
        beginInsertRows({}, m_rows, m_rows + by - 1);
        m_rows += by;
        endInsertRows();
    }
    // The reverse of Grow: 1100 rows less 1000 announces 100 to 1099, so by must not exceed the
    // current count.
    void Shrink(int by) {
        beginRemoveRows({}, m_rows - by, m_rows - 1);
        m_rows -= by;
        endRemoveRows();
    }

private:
    int m_rows;
};

void BM_ListView_SetRowCount(benchmark::State& state) {
    CStyledListCtrl small;
    CStyledListCtrl big;
    Setup(small, kSmall);
    Setup(big, kBig);
    double tSmall = 0;
    double tBig = 0;
    bool grow = true;
    for (auto _ : state) {
        // Alternating the sign brings both counts back after every second iteration, so they don't
        // drift however many iterations run.
        const int by = grow ? kGrowth : -kGrowth;
        const auto t0 = Clock::now();
        small.SetItemCountEx(small.GetItemCount() + by, CStyledListCtrl::kNoInvalidateAll);
        const auto t1 = Clock::now();
        big.SetItemCountEx(big.GetItemCount() + by, CStyledListCtrl::kNoInvalidateAll);
        const auto t2 = Clock::now();
        tSmall += Seconds(t0, t1);
        tBig += Seconds(t1, t2);
        grow = !grow;
    }
    // Both sums cover the same iterations, so their quotient is also the ratio of the mean times;
    // above 1 the big view is slower.
    state.counters["ratio_10M_to_100"] = tBig / tSmall;
}
BENCHMARK(BM_ListView_SetRowCount);

void BM_TableView_SetRowCount(benchmark::State& state) {
    // The models are declared before the views so that they are destroyed after them.
    CountModel smallModel(kSmall);
    CountModel bigModel(kBig);
    QTableView small;
    QTableView big;
    small.setModel(&smallModel);
    big.setModel(&bigModel);
    small.resize(400, 600);
    big.resize(400, 600);
    double tSmall = 0;
    double tBig = 0;
    bool grow = true;
    for (auto _ : state) {
        const auto t0 = Clock::now();
        grow ? smallModel.Grow(kGrowth) : smallModel.Shrink(kGrowth);
        const auto t1 = Clock::now();
        grow ? bigModel.Grow(kGrowth) : bigModel.Shrink(kGrowth);
        const auto t2 = Clock::now();
        tSmall += Seconds(t0, t1);
        tBig += Seconds(t1, t2);
        grow = !grow;
    }
    state.counters["ratio_10M_to_100"] = tBig / tSmall;
}
BENCHMARK(BM_TableView_SetRowCount);

void BM_ListView_Paint(benchmark::State& state) {
    CStyledListCtrl small;
    CStyledListCtrl big;
    Setup(small, kSmall);
    Setup(big, kBig);
    big.verticalScrollBar()->setValue(kBig / 2);
    // Allocated once, outside the timed loop, and as large as the views, so each render draws a
    // whole view.
    QImage image(400, 600, QImage::Format_ARGB32_Premultiplied);
    double tSmall = 0;
    double tBig = 0;
    for (auto _ : state) {
        const auto t0 = Clock::now();
        small.render(&image);
        const auto t1 = Clock::now();
        big.render(&image);
        const auto t2 = Clock::now();
        tSmall += Seconds(t0, t1);
        tBig += Seconds(t1, t2);
    }
    state.counters["ratio_10M_to_100"] = tBig / tSmall;
}
BENCHMARK(BM_ListView_Paint);

void BM_ListView_ScrollOneRow(benchmark::State& state) {
    CStyledListCtrl small;
    CStyledListCtrl big;
    Setup(small, kSmall);
    Setup(big, kBig);
    small.show();
    big.show();
    big.verticalScrollBar()->setValue(kBig / 2);
    // Handles the events of the first showing before the clock starts.
    QApplication::processEvents();
    double tSmall = 0;
    double tBig = 0;
    int step = 1;
    for (auto _ : state) {
        const auto t0 = Clock::now();
        small.verticalScrollBar()->setValue(small.verticalScrollBar()->value() + step);
        // Moving the scroll bar may only schedule a repaint; handling events here charges that
        // work to the small view instead of the big view's interval.
        QApplication::processEvents();
        const auto t1 = Clock::now();
        big.verticalScrollBar()->setValue(big.verticalScrollBar()->value() + step);
        QApplication::processEvents();
        const auto t2 = Clock::now();
        tSmall += Seconds(t0, t1);
        tBig += Seconds(t1, t2);
        // One row down, then one row up, so neither view wanders towards the end of its range.
        step = -step;
    }
    state.counters["ratio_10M_to_100"] = tBig / tSmall;
}
BENCHMARK(BM_ListView_ScrollOneRow);

}  // namespace

int main(int argc, char** argv) {
    // QApplication picks its platform plugin on construction, so the default must be set before
    // it; a value already in the environment is kept.
    if (qEnvironmentVariableIsEmpty("QT_QPA_PLATFORM"))
        qputenv("QT_QPA_PLATFORM", "offscreen");
    QApplication app(argc, argv);
    benchmark::Initialize(&argc, argv);
    benchmark::RunSpecifiedBenchmarks();
    benchmark::Shutdown();
    return 0;
}
