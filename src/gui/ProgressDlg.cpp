/*
 * Shows a progress window for a caller that keeps working and polls for cancellation. Create
 * disables the owner window and shows the dialog, the caller then asks IsCancelled from time to
 * time, and DestroyWindow enables the owner and hides the dialog. Cancel and the close box only
 * set a flag, so the caller decides when to stop.
 */
#include "ProgressDlg.h"

#include <QApplication>
#include <QCloseEvent>
#include <QHBoxLayout>
#include <QLabel>
#include <QProgressBar>
#include <QPushButton>
#include <QVBoxLayout>
#include <QWindow>

#include "Resource.h"

namespace velkarn {

namespace {
// The template's 186 x 79 dialog units at the 8-point dialog font.
constexpr int kWidth = 279;
// A dialog unit is a quarter of the font's average width and an eighth of its height. At 6 by 13
// pixels, 186 * 6 / 4 = 279 and 79 * 13 / 8 = 128.375, cut to 128.
constexpr int kHeight = 128;
}  // namespace

CProgressDlg::CProgressDlg(const QString& caption) : QDialog(nullptr), m_caption(caption) {
    // No parent: a child window would be disabled together with its owner.
    setObjectName(QStringLiteral("IDD_PROGRESS"));
    setWindowFlags(Qt::Dialog | Qt::WindowTitleHint | Qt::WindowCloseButtonHint);

    m_status = new QLabel(this);
    m_status->setObjectName(QStringLiteral("IDC_PROGDLG_STATUS"));
    auto* percent = new QLabel(QStringLiteral(" 0 %"), this);
    percent->setObjectName(QStringLiteral("IDC_PROGDLG_PERCENT"));
    percent->setAlignment(Qt::AlignCenter);
    m_bar = new QProgressBar(this);
    m_bar->setObjectName(QStringLiteral("IDC_PROGDLG_PROGRESS"));
    m_bar->setTextVisible(false);
    auto* cancel = new QPushButton(QStringLiteral("Cancel"), this);
    cancel->setObjectName(QStringLiteral("IDCANCEL"));
    cancel->setDefault(true);
    connect(cancel, &QPushButton::clicked, this, &CProgressDlg::reject);

    auto* buttons = new QHBoxLayout;
    buttons->addStretch(1);
    buttons->addWidget(cancel);
    buttons->addStretch(1);
    auto* layout = new QVBoxLayout(this);
    layout->addWidget(m_status);
    layout->addWidget(percent);
    layout->addWidget(m_bar);
    layout->addLayout(buttons);
    resize(kWidth, kHeight);
}

// Without this, a dialog destroyed while still open would leave its owner disabled.
CProgressDlg::~CProgressDlg() {
    if (m_bCreated)
        DestroyWindow();
}

bool CProgressDlg::Create(QWidget* parent) {
    QWidget* owner = parent;
    if (!owner) {
        // A modal dialog comes before the active window. If neither exists, the dialog runs
        // without an owner and disables nothing.
        owner = QApplication::activeModalWidget();
        if (!owner)
            owner = QApplication::activeWindow();
    }
    if (owner)
        owner = owner->window();
    m_owner = owner;
    // Only a window disabled here is marked for enabling later; one that was already disabled
    // stays so after the dialog ends.
    if (owner && owner->isEnabled()) {
        owner->setEnabled(false);
        m_bOwnerDisabled = true;
    }
    OnInitDialog();
    winId();  // the native window, so that it can stay above its owner
    if (owner && owner->windowHandle() && windowHandle())
        windowHandle()->setTransientParent(owner->windowHandle());
    m_bCreated = true;
    show();
    raise();
    activateWindow();
    return true;
}

void CProgressDlg::OnInitDialog() {
    // Both bounds are narrowed to 16 bits, so they must lie within -32768 to 32767 to arrive
    // unchanged.
    m_bar->setRange(static_cast<int16_t>(m_nRangeLow), static_cast<int16_t>(m_nRangeHigh));
    m_bar->setValue(m_nRangeLow);
    if (!m_caption.isEmpty())
        setWindowTitle(m_caption);
}

void CProgressDlg::EnableOwner() {
    if (m_bOwnerDisabled) {
        if (m_owner)
            m_owner->setEnabled(true);
        m_bOwnerDisabled = false;
    }
}

void CProgressDlg::DestroyWindow() {
    // The owner first, so that it gets the activation back from the closing dialog.
    EnableOwner();
    // Hidden, not closed: close() would run closeEvent, which refuses and records a cancel.
    hide();
    m_bCreated = false;
}

void CProgressDlg::SetStatusText(const QString& text) {
    m_status->setText(text);
}

bool CProgressDlg::IsCancelled() {
    // Queued events go first, so a click still waiting is seen by this very call. Other handlers
    // may run here too.
    DispatchPendingMessages();
    const bool cancelled = m_bCancelPressed;
    // Reading clears the flag, so a press is reported once and the caller must act on that answer.
    m_bCancelPressed = false;
    return cancelled;
}

void CProgressDlg::DispatchPendingMessages() {
    // Handles what is queued now and returns; it never waits for more.
    QCoreApplication::processEvents(QEventLoop::AllEvents);
}

// The base class is not called, so Cancel and Escape leave the dialog open until DestroyWindow.
void CProgressDlg::reject() {
    m_bCancelPressed = true;
}

void CProgressDlg::closeEvent(QCloseEvent* event) {
    event->ignore();
    m_bCancelPressed = true;
}

}  // namespace velkarn
