#include "gui/tray/SystemTray.h"

#include <QAction>
#include <QCursor>
#include <QList>
#include <QMenu>

#include "gui/MenuResources.h"
#include "platform/widgets/TrayHost.h"

namespace velkarn {

CSystemTray::CSystemTray() = default;

CSystemTray::~CSystemTray() {
    RemoveTrayIcon();
    delete m_pMenu;
}

QMenu* CSystemTray::OpenMenu() const {
    return m_pMenu.data();
}

bool CSystemTray::IsAreaAvailable() {
    return TrayHost::IsAreaAvailable();
}

QString CSystemTray::CutToolTip(const QString& text) {
    // Counted in characters, so that one outside the basic plane is never
    // cut in half.
    const QList<uint> chars = text.toUcs4();
    if (chars.size() <= kMaxTipLength)
        return text;
    return QString::fromUcs4(reinterpret_cast<const char32_t*>(chars.constData()), kMaxTipLength);
}

bool CSystemTray::CreateTrayIcon(const QString& strToolTip, const QIcon& icon, unsigned uID) {
    if (!TrayHost::IsAreaAvailable()) {
        m_bEnabled = false;
        return false;
    }
    if (!m_pHost) {
        m_pHost = std::make_unique<TrayHost>();
        connect(m_pHost.get(), &TrayHost::MouseEvent, this,
                [this](unsigned id, unsigned message) { OnTrayMouseEvent(id, message); });
    }
    m_uID = uID;
    m_icon = icon;
    m_strToolTip = CutToolTip(strToolTip);
    m_pHost->Add(m_uID, m_icon, m_strToolTip);
    // Qt does not say whether the area took the icon; an area that exists is
    // taken to have done so.
    m_bEnabled = true;
    return true;
}

void CSystemTray::HideTrayIcon() {
    if (!m_bEnabled || m_bHidden)
        return;
    m_pHost->Delete();
    m_bHidden = true;
}

void CSystemTray::ShowTrayIcon() {
    if (!m_bEnabled || !m_bHidden)
        return;
    m_pHost->Add(m_uID, m_icon, m_strToolTip);
    m_bHidden = false;
}

void CSystemTray::RemoveTrayIcon() {
    if (!m_bEnabled)
        return;
    m_pHost->Delete();
    m_bEnabled = false;
}

bool CSystemTray::SetTrayDefaultItem(unsigned uItem, bool bByPos) {
    if (m_uDefaultItem == uItem && m_bDefaultByPos == bByPos)
        return true;
    m_uDefaultItem = uItem;
    m_bDefaultByPos = bByPos;
    // The menu is built afresh each time it is shown; this only checks that
    // there is one to mark.
    return LoadTrayMenu() != nullptr;
}

std::unique_ptr<QMenu> CSystemTray::LoadTrayMenu() const {
    // The tray menu carries the icon's number.
    return LoadPopupMenu(static_cast<int>(m_uID), nullptr);
}

void CSystemTray::MarkDefaultItem(QMenu& menu) const {
    const QList<QAction*> actions = menu.actions();
    QAction* item = nullptr;
    if (m_bDefaultByPos) {
        if (m_uDefaultItem < static_cast<unsigned>(actions.size()))
            item = actions[m_uDefaultItem];
    } else {
        for (QAction* action : actions)
            if (!action->isSeparator() && action->data().toUInt() == m_uDefaultItem)
                item = action;
    }
    // The style draws the default item bold.
    menu.setDefaultAction(item);
}

int CSystemTray::DefaultCommand() const {
    if (!m_bDefaultByPos)
        return static_cast<int>(m_uDefaultItem);
    std::unique_ptr<QMenu> menu = LoadTrayMenu();
    if (!menu)
        return -1;
    const QList<QAction*> actions = menu->actions();
    if (m_uDefaultItem >= static_cast<unsigned>(actions.size()))
        return 0;  // no item there: nothing to send
    return actions[m_uDefaultItem]->data().toInt();
}

int CSystemTray::OnTrayMouseEvent(unsigned uID, unsigned uMouseMsg) {
    if (uID != m_uID)
        return 0;
    switch (uMouseMsg & 0xFFFF) {
        case kTrayRightButtonUp: {
            std::unique_ptr<QMenu> menu = LoadTrayMenu();
            if (!menu)
                return 0;
            MarkDefaultItem(*menu);
            // One tray menu at a time; each is built afresh and goes when it
            // closes, whether an item was chosen or not.
            delete m_pMenu;
            m_pMenu = menu.release();
            connect(m_pMenu, &QMenu::aboutToHide, m_pMenu, &QObject::deleteLater);
            // The chosen item's command is posted: it runs once the menu has
            // finished with the click (a command may open a modal dialog, whose
            // event loop would otherwise run inside the menu's own handler).
            connect(m_pMenu, &QMenu::triggered, this, [this](QAction* action) {
                const int command = action->data().toInt();
                QMetaObject::invokeMethod(
                    this, [this, command] { Q_EMIT Command(command); }, Qt::QueuedConnection);
            });
            // Shown without a nested event loop, as Qt shows a tray icon's own
            // context menu: the event arrives from inside the icon's mouse
            // handling.
            m_pMenu->popup(QCursor::pos());
            return 1;
        }
        case kTrayLeftButtonDblClk: {
            const int command = DefaultCommand();
            if (command < 0)
                return 0;
            if (command != 0)
                Q_EMIT Command(command);
            return 1;
        }
        default:
            return 1;
    }
}

}  // namespace velkarn
