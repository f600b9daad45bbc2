#pragma once

#include <QIcon>
#include <QObject>
#include <QString>
#include <QStringList>

class QSystemTrayIcon;

namespace velkarn {

// The mouse events an icon in the notification area reports, numbered as the
// mouse messages of the Windows shell's icon callback.
enum TrayMouseMessage : unsigned {
    kTrayLeftButtonUp = 0x0202,
    kTrayLeftButtonDblClk = 0x0203,
    kTrayRightButtonUp = 0x0205,
    kTrayMiddleButtonUp = 0x0208,
};

// One icon in the desktop's notification area, on QSystemTrayIcon: added with
// its tooltip, deleted, and the mouse events on it reported with the icon's
// identifier. Qt puts a shown icon back by itself when the notification area
// is re-created (a new tray host on X11, the re-created taskbar on Windows, a
// restarted status notifier watcher on D-Bus).
//
// Tests replace the notification area: while one is simulated, no icon
// reaches the desktop, the area exists or not as the test said, and every
// request is recorded instead.
class TrayHost : public QObject {
    Q_OBJECT

public:
    explicit TrayHost(QObject* parent = nullptr);
    ~TrayHost() override;

    // Whether the desktop offers a notification area right now.
    static bool IsAreaAvailable();

    // Puts the icon into the notification area (again), with this tooltip.
    // The desktop follows once the current event has been handled.
    void Add(unsigned iconId, const QIcon& icon, const QString& toolTip);
    // Takes the icon out of the notification area, likewise.
    void Delete();
    // Whether the icon was last added rather than deleted.
    bool IsAdded() const { return m_bAdded; }
    unsigned IconId() const { return m_uIconId; }

Q_SIGNALS:
    // A mouse event on the icon (one of TrayMouseMessage).
    void MouseEvent(unsigned iconId, unsigned mouseMessage);

private:
    void OnActivated(int reason);
    void ScheduleSync();

    QSystemTrayIcon* m_pIcon = nullptr;
    unsigned m_uIconId = 0;
    bool m_bAdded = false;
    bool m_bSyncPending = false;
};

namespace testing {
// Simulates the notification area: present or absent, until ResetTrayArea.
void SimulateTrayArea(bool available);
// The desktop's own notification area again; the recorded requests are dropped.
void ResetTrayArea();
// What the icons were asked to do while the area was simulated, oldest first:
// "add" and "delete". Cleared by the call.
QStringList TakeTrayRequests();
// The tooltip of the last icon added while the area was simulated.
QString LastTrayToolTip();
// A mouse event on every icon that is in the simulated notification area.
void SendTrayMouseEvent(unsigned mouseMessage);
}  // namespace testing

}  // namespace velkarn
