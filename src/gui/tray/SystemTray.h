#pragma once

#include <QIcon>
#include <QObject>
#include <QPointer>
#include <QString>
#include <memory>

class QMenu;

namespace velkarn {

class TrayHost;

// The program's icon in the notification area. It is added once, then taken
// out and put back as the main window goes to the notification area and
// comes back, and removed for good when the object goes. The icon's mouse
// events become commands for the main window: a right click shows the tray
// menu, whose chosen item is the command; a double click is the menu's
// default item.
//
// States: not created (enabled false), hidden (enabled, hidden), shown
// (enabled, not hidden), removed (enabled false after RemoveTrayIcon).
class CSystemTray : public QObject {
    Q_OBJECT

public:
    // A tooltip keeps at most this many characters.
    static constexpr int kMaxTipLength = 63;

    CSystemTray();
    // Removes the icon.
    ~CSystemTray() override;
    CSystemTray(const CSystemTray&) = delete;
    CSystemTray& operator=(const CSystemTray&) = delete;

    // Whether the desktop offers a notification area right now.
    static bool IsAreaAvailable();

    // Adds the icon with its tooltip (cut to kMaxTipLength characters). uID
    // identifies the icon in its mouse events and is also the number of the
    // tray menu. False, and nothing created, when there is no notification
    // area.
    bool CreateTrayIcon(const QString& strToolTip, const QIcon& icon, unsigned uID);
    // Takes the icon out of the notification area; it keeps its tooltip.
    void HideTrayIcon();
    // Puts a hidden icon back.
    void ShowTrayIcon();
    // Removes the icon for good.
    void RemoveTrayIcon();
    // The tray menu's default item, a position in the menu (bByPos) or a
    // command. False when the tray menu cannot be loaded; the item is kept.
    bool SetTrayDefaultItem(unsigned uItem, bool bByPos);
    // A mouse event on the icon (kTrayRightButtonUp, kTrayLeftButtonDblClk,
    // ...). 0 when it is not this icon's or the tray menu cannot be loaded,
    // else 1.
    int OnTrayMouseEvent(unsigned uID, unsigned uMouseMsg);

    bool IsEnabled() const { return m_bEnabled; }
    bool IsHidden() const { return m_bHidden; }
    const QString& GetToolTip() const { return m_strToolTip; }
    // The tray menu while it is open, else nullptr.
    QMenu* OpenMenu() const;

    // The text cut to the tooltip's length.
    static QString CutToolTip(const QString& text);

Q_SIGNALS:
    // A command for the main window. Handled before the emitting call
    // returns.
    void Command(int nID);

private:
    std::unique_ptr<QMenu> LoadTrayMenu() const;
    void MarkDefaultItem(QMenu& menu) const;
    int DefaultCommand() const;

    bool m_bEnabled = false;
    bool m_bHidden = false;
    // What is handed to the notification area.
    unsigned m_uID = 0;
    QIcon m_icon;
    QString m_strToolTip;
    unsigned m_uDefaultItem = 0;
    bool m_bDefaultByPos = true;

    std::unique_ptr<TrayHost> m_pHost;
    QPointer<QMenu> m_pMenu;
};

}  // namespace velkarn
