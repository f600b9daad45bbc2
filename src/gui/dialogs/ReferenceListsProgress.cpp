/*
 * Shows the state of a read that reports through Update, whose result tells the reader whether to
 * go on. The first report sets the wait cursor and starts the clock; the first one past the delay
 * creates the dialog, which later reports reuse.
 */
#include "gui/dialogs/ReferenceListsProgress.h"

#include <QDir>
#include <QLabel>
#include <QLocale>
#include <QProgressBar>
#include <algorithm>

#include "gui/Resource.h"
#include "gui/dialogs/ProgressDlg.h"
#include "platform/widgets/WaitCursor.h"

namespace velkarn {

ReferenceListsProgress::ReferenceListsProgress(QWidget* owner, std::chrono::milliseconds delay)
    : m_owner(owner), m_delay(delay) {}

ReferenceListsProgress::~ReferenceListsProgress() {
    Close();
}

QString ReferenceListsProgress::ListName(ReferenceList list) {
    return list == ReferenceList::Reject ? QStringLiteral("reject list")
                                         : QStringLiteral("keep list");
}

void ReferenceListsProgress::Close() {
    if (m_dlg)
        m_dlg->DestroyWindow();
    // Both pointers are null from here on, so a second Close, such as the destructor's, does
    // nothing. m_start stays set: the delay is measured once per object.
    m_dlg.reset();
    m_wait.reset();
}

bool ReferenceListsProgress::Update(ReferenceList list, const std::string& file, uint64_t bytes,
                                    uint64_t size, uint64_t names) {
    if (!m_start) {
        m_wait = std::make_unique<CWaitCursor>();
        m_start = std::chrono::steady_clock::now();
    }
    if (!m_dlg) {
        // Until the dialog exists no events are handled here, and the read cannot be cancelled.
        if (std::chrono::steady_clock::now() - *m_start < m_delay)
            return true;
        m_dlg = std::make_unique<CProgressDlg>();
        m_dlg->Create(m_owner);
        m_dlg->Bar()->setRange(0, 1000);
        if (auto* percent = m_dlg->findChild<QLabel*>(QLatin1String(res::IDC_PROGDLG_PERCENT.name)))
            percent->hide();
    }
    if (m_dlg->IsCancelled())
        return false;
    m_dlg->SetStatusText(
        QStringLiteral("Reading the %1 %2: %3 names")
            .arg(ListName(list), QDir::toNativeSeparators(QString::fromStdString(file)))
            .arg(QLocale(QLocale::English).toString(static_cast<qulonglong>(names))));
    m_dlg->Bar()->setVisible(size != 0);
    // In thousandths, so 3,000 of 4,000 bytes sets 750; a zero size has no share to show.
    if (size != 0)
        m_dlg->Bar()->setValue(static_cast<int>(std::min(bytes, size) * 1000 / size));
    return true;
}

}  // namespace velkarn
