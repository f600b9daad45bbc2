/*
 * Saves a window's placement to the settings store and brings it back on the screens present at
 * the time. SaveWindowPlacement decides whether there is anything to remember and hands it to
 * Save, or clears the entry. RestoreWindowPlacement reads it with Load, fits it with
 * PlaceOnScreens, then applies the minimum size and the maximised state in that order.
 */
#include "gui/WindowPlacement.h"

#include <QGuiApplication>
#include <QScreen>
#include <QWidget>
#include <algorithm>

#include "core/storage/Settings.h"

namespace velkarn {

namespace {
using namespace settings;
}  // namespace

bool WindowPlacement::Load(const ProfileStore& store, WindowPlacement& placement) {
    const int width = ReadInt(store, kWindowWidth);
    const int height = ReadInt(store, kWindowHeight);
    // A size of zero or less counts as nothing remembered, and placement is left untouched.
    if (width <= 0 || height <= 0)
        return false;
    placement.normal =
        QRect(ReadInt(store, kWindowLeft), ReadInt(store, kWindowTop), width, height);
    placement.maximized = ReadInt(store, kWindowMaximized) != 0;
    return true;
}

void WindowPlacement::Save(ProfileStore& store, const WindowPlacement* placement) {
    if (!placement) {
        for (const SettingDef& def : kWindowSection)
            store.RemoveValue(def.section, def.name);
        return;
    }
    Write(store, kWindowLeft, placement->normal.x());
    Write(store, kWindowTop, placement->normal.y());
    Write(store, kWindowWidth, placement->normal.width());
    Write(store, kWindowHeight, placement->normal.height());
    Write(store, kWindowMaximized, placement->maximized ? 1 : 0);
}

QRect PlaceOnScreens(const QRect& rect, const QList<QRect>& screens) {
    if (screens.isEmpty())
        return rect;
    // Any overlap is enough, even if most of the window lies outside the screen.
    for (const QRect& screen : screens)
        if (screen.intersects(rect))
            return rect;
    const QRect& first = screens.first();
    // With one screen of 1920 x 1040 at (0, 0), a rectangle of 2500 x 600 at (3000, 200) becomes
    // 1920 x 600 at (0, 0).
    QRect placed(first.topLeft(), rect.size().boundedTo(first.size()));
    return placed;
}

void SaveWindowPlacement(const QWidget& window, QSize templateSize, ProfileStore& store) {
    WindowPlacement placement;
    placement.maximized = window.isMaximized();
    // While maximised, geometry() is the enlarged size; normalGeometry() is the one to return to.
    placement.normal = window.isMaximized() ? window.normalGeometry() : window.geometry();
    if (!placement.normal.isValid())
        placement.normal = window.geometry();
    // Position is not compared, so a window that was only moved is forgotten too.
    if (!placement.maximized && placement.normal.size() == templateSize) {
        WindowPlacement::Save(store, nullptr);
        return;
    }
    WindowPlacement::Save(store, &placement);
}

bool RestoreWindowPlacement(QWidget& window, QSize minimum, const ProfileStore& store) {
    WindowPlacement placement;
    if (!WindowPlacement::Load(store, placement))
        return false;
    QList<QRect> screens;
    for (const QScreen* screen : QGuiApplication::screens())
        screens.append(screen->availableGeometry());
    QRect r = PlaceOnScreens(placement.normal, screens);
    // The minimum wins over the screen's size: 400 x 300 with a minimum of 600 x 200 becomes 600 x
    // 300.
    r.setSize(r.size().expandedTo(minimum));
    window.setGeometry(r);
    // Set after the geometry, so that leaving the maximised state returns to the rectangle above.
    if (placement.maximized)
        window.setWindowState(window.windowState() | Qt::WindowMaximized);
    return true;
}

}  // namespace velkarn
