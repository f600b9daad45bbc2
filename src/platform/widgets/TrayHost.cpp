#include "platform/widgets/TrayHost.h"

#include <QSystemTrayIcon>
#include <algorithm>
#include <optional>
#include <vector>

namespace velkarn {

namespace {

struct SimulatedArea {
    std::optional<bool> available;  // empty: the desktop's own area
    QStringList requests;
    QString lastToolTip;
};

SimulatedArea& Simulated() {
    static SimulatedArea area;
    return area;
}

bool IsSimulated() {
    return Simulated().available.has_value();
}

std::vector<TrayHost*>& Hosts() {
    static std::vector<TrayHost*> hosts;
    return hosts;
}

unsigned MouseMessage(QSystemTrayIcon::ActivationReason reason) {
    switch (reason) {
        case QSystemTrayIcon::Trigger:
            return kTrayLeftButtonUp;
        case QSystemTrayIcon::DoubleClick:
            return kTrayLeftButtonDblClk;
        case QSystemTrayIcon::Context:
            return kTrayRightButtonUp;
        case QSystemTrayIcon::MiddleClick:
            return kTrayMiddleButtonUp;
        case QSystemTrayIcon::Unknown:
            break;
    }
    return 0;
}

}  // namespace

TrayHost::TrayHost(QObject* parent) : QObject(parent) {
    Hosts().push_back(this);
}

TrayHost::~TrayHost() {
    std::erase(Hosts(), this);
}

bool TrayHost::IsAreaAvailable() {
    if (IsSimulated())
        return *Simulated().available;
    return QSystemTrayIcon::isSystemTrayAvailable();
}

void TrayHost::Add(unsigned iconId, const QIcon& icon, const QString& toolTip) {
    m_uIconId = iconId;
    m_bAdded = true;
    if (IsSimulated()) {
        Simulated().requests.append(QStringLiteral("add"));
        Simulated().lastToolTip = toolTip;
        return;
    }
    if (!m_pIcon) {
        m_pIcon = new QSystemTrayIcon(this);
        connect(m_pIcon, &QSystemTrayIcon::activated, this,
                [this](QSystemTrayIcon::ActivationReason reason) { OnActivated(reason); });
    }
    m_pIcon->setIcon(icon);
    m_pIcon->setToolTip(toolTip);
    ScheduleSync();
}

void TrayHost::Delete() {
    m_bAdded = false;
    if (IsSimulated()) {
        Simulated().requests.append(QStringLiteral("delete"));
        return;
    }
    if (m_pIcon)
        ScheduleSync();
}

void TrayHost::ScheduleSync() {
    // The desktop sees only where the icon ends up once the current event is
    // handled: an icon added and deleted at once (at start-up) never reaches
    // it. An X11 tray host asked to dock an icon whose window is already gone
    // can keep an empty slot for it.
    if (m_bSyncPending)
        return;
    m_bSyncPending = true;
    QMetaObject::invokeMethod(
        this,
        [this] {
            m_bSyncPending = false;
            m_pIcon->setVisible(m_bAdded);
        },
        Qt::QueuedConnection);
}

void TrayHost::OnActivated(int reason) {
    const unsigned message = MouseMessage(static_cast<QSystemTrayIcon::ActivationReason>(reason));
    if (message != 0)
        Q_EMIT MouseEvent(m_uIconId, message);
}

namespace testing {

void SimulateTrayArea(bool available) {
    Simulated().available = available;
}

void ResetTrayArea() {
    Simulated() = SimulatedArea{};
}

QStringList TakeTrayRequests() {
    QStringList out;
    out.swap(Simulated().requests);
    return out;
}

QString LastTrayToolTip() {
    return Simulated().lastToolTip;
}

void SendTrayMouseEvent(unsigned mouseMessage) {
    // A copy: handling the event may add or remove hosts.
    const std::vector<TrayHost*> hosts = Hosts();
    for (TrayHost* host : hosts)
        if (std::find(Hosts().begin(), Hosts().end(), host) != Hosts().end() && host->IsAdded())
            Q_EMIT host->MouseEvent(host->IconId(), mouseMessage);
}

}  // namespace testing

}  // namespace velkarn
