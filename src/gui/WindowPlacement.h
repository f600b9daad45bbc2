#pragma once

#include <QList>
#include <QRect>
#include <QSize>

class QWidget;

namespace velkarn {

class ProfileStore;

// The main window's size, position and maximised state, kept in section
// "Window" of the settings store. Only a window that was resized or maximised
// is remembered: at its template size nothing is written (and an earlier
// entry is removed), so the store holds what it always did until the user
// changes the window.
struct WindowPlacement {
    QRect normal;  // the window's frame-less geometry when not maximised
    bool maximized = false;

    static bool Load(const ProfileStore& store, WindowPlacement& placement);
    static void Save(ProfileStore& store, const WindowPlacement* placement);
};

// A rectangle moved (and if need be shrunk) to lie on one of the screens:
// unchanged when it already overlaps one, else placed at the top left of the
// first screen's available area.
QRect PlaceOnScreens(const QRect& rect, const QList<QRect>& screens);

// Remembers the window's placement, or forgets it for a window at its
// template size.
void SaveWindowPlacement(const QWidget& window, QSize templateSize, ProfileStore& store);
// Puts the window where it was last remembered, on a screen that exists now.
// Returns false (window untouched) when nothing was remembered.
bool RestoreWindowPlacement(QWidget& window, QSize minimum, const ProfileStore& store);

}  // namespace velkarn
