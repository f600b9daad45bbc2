#pragma once

#include <gtest/gtest.h>

#include <QByteArray>
#include <QColor>
#include <QFile>
#include <QImage>
#include <QObject>
#include <QPoint>
#include <QString>
#include <chrono>
#include <cstdlib>
#include <memory>
#include <mutex>
#include <ostream>
#include <string>
#include <vector>

#include "core/workspace/EngineState.h"
#include "gui/dialogs/ImportWithProgress.h"

namespace velkarn::test {

// An object that lives as long as the running test: a callback queued with
// it as context (QTimer::singleShot(0, ThisTest(), ...)) is dropped at the
// test's end if it has not run, and never runs in the next test with this
// one's stack gone. Made anew for each test (tests/gui/main.cpp).
QObject* ThisTest();

// The import's clock moves on by `step` at each look instead of with the
// machine: with the window's 40 ms interval and a 1 ms step, an import lets
// events through every 40 looks (640 names), however fast or loaded the
// machine. ClearImportClock, or the next call, ends it.
inline void StepImportClock(std::chrono::milliseconds step = std::chrono::milliseconds(1)) {
    auto now = std::make_shared<std::chrono::steady_clock::time_point>();
    velkarn::testing::SetImportClock([now, step] { return *now += step; });
}

// Returns void because the ASSERT macros need it. They leave only this function, so the caller
// carries on after a failed write.
inline void WriteFileBytes(const QString& path, const QByteArray& bytes) {
    QFile f(path);
    ASSERT_TRUE(f.open(QIODevice::WriteOnly | QIODevice::Truncate));
    ASSERT_EQ(f.write(bytes), bytes.size());
}

inline QByteArray ReadFileBytes(const QString& path) {
    QFile f(path);
    // EXPECT rather than ASSERT, since a function that returns a value cannot use ASSERT.
    EXPECT_TRUE(f.open(QIODevice::ReadOnly));
    return f.readAll();
}

// The list's names, taken under the engine's lock (a run may be adding).
inline void FillList(EngineState& engine, ListId id, const std::vector<std::string>& names) {
    engine.WithList(id, [&names](CSerStringArray& list) {
        // Emptying first makes the names replace the old content instead of joining it.
        list.RemoveAll();
        for (const std::string& name : names)
            list.AddName(name);
    });
}

inline std::vector<std::string> Names(const EngineState& engine, ListId id) {
    return engine.WithList(id, [](const CSerStringArray& list) {
        // Each item is copied into its own string, so the result does not depend on the list after
        // the call.
        std::vector<std::string> out;
        for (size_t i = 0; i < list.GetSize(); ++i)
            out.emplace_back(list.ItemView(i));
        return out;
    });
}

// Sums the differences of the three channels, from 0 for equal colours to 765 for black against
// white. Alpha plays no part.
inline int ColorDistance(const QColor& a, const QColor& b) {
    return std::abs(a.red() - b.red()) + std::abs(a.green() - b.green()) +
           std::abs(a.blue() - b.blue());
}

// The pixel of the area that differs most from the background: the core of
// the text drawn there. Returns the background when nothing was drawn.
inline QColor StrongestInk(const QImage& image, const QRect& area, const QColor& background) {
    QColor best = background;
    int bestDistance = 0;
    const QRect r = area.intersected(image.rect());
    for (int y = r.top(); y <= r.bottom(); ++y)
        for (int x = r.left(); x <= r.right(); ++x) {
            const QColor c = image.pixelColor(x, y);
            const int d = ColorDistance(c, background);
            // The strict comparison keeps the first pixel found, row by row, when several are
            // equally far.
            if (d > bestDistance) {
                bestDistance = d;
                best = c;
            }
        }
    return best;
}

// Distances up to 60 do not count, which leaves out faint edges: on white, a grey of 235 is 60
// away and skipped, while 234 is 63 away and counted.
inline int InkPixels(const QImage& image, const QRect& area, const QColor& background) {
    int n = 0;
    const QRect r = area.intersected(image.rect());
    for (int y = r.top(); y <= r.bottom(); ++y)
        for (int x = r.left(); x <= r.right(); ++x)
            if (ColorDistance(image.pixelColor(x, y), background) > 60)
                ++n;
    return n;
}

}  // namespace velkarn::test

// Readable QString values in test failures.
inline void PrintTo(const QString& s, std::ostream* os) {
    *os << '"' << s.toStdString() << '"';
}
