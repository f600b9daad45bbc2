#include "gui/dialogs/ProgressDlg.h"

#include <QApplication>
#include <QCloseEvent>
#include <QHBoxLayout>
#include <QLabel>
#include <QProgressBar>
#include <QPushButton>
#include <QVBoxLayout>
#include <QWindow>

#include "gui/Branding.h"
#include "gui/DialogUnits.h"
#include "gui/Resource.h"

namespace velkarn {

namespace {
// The template's size in dialog units.
constexpr int kWidthDu = 186;
constexpr int kHeightDu = 79;
}  // namespace

CProgressDlg::CProgressDlg(const QString& caption) : QDialog(nullptr), m_caption(caption) {
    // No parent: it stays a window of its own, above its owner.
    setObjectName(QLatin1String(res::IDD_PROGRESS.name));
    setWindowFlags(Qt::Dialog | Qt::WindowTitleHint | Qt::WindowCloseButtonHint);

    m_status = new QLabel(this);
    m_status->setObjectName(QLatin1String(res::IDC_PROGDLG_STATUS.name));
    auto* percent = new QLabel(QStringLiteral(" 0 %"), this);
    percent->setObjectName(QLatin1String(res::IDC_PROGDLG_PERCENT.name));
    percent->setAlignment(Qt::AlignCenter);
    m_bar = new QProgressBar(this);
    m_bar->setObjectName(QLatin1String(res::IDC_PROGDLG_PROGRESS.name));
    m_bar->setTextVisible(false);
    auto* cancel = new QPushButton(QStringLiteral("Cancel"), this);
    cancel->setObjectName(QLatin1String(res::ID_CANCEL.name));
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
    const DialogUnits du(font());
    resize(du.X(kWidthDu), du.Y(kHeightDu));
}

CProgressDlg::~CProgressDlg() {
    if (m_bCreated)
        DestroyWindow();
}

bool CProgressDlg::Create(QWidget* parent) {
    QWidget* owner = parent;
    if (!owner) {
        owner = QApplication::activeModalWidget();
        if (!owner)
            owner = QApplication::activeWindow();
    }
    if (owner)
        owner = owner->window();
    m_owner = owner;
    // Modal while shown: the owner takes no input, yet its controls are not
    // disabled and keep their colours for the length of the work.
    setWindowModality(Qt::ApplicationModal);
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
    m_bar->setRange(static_cast<int16_t>(m_nRangeLow), static_cast<int16_t>(m_nRangeHigh));
    m_bar->setValue(m_nRangeLow);
    // Without a caption of its own it carries the program's, not the
    // window system's name of the process.
    setWindowTitle(m_caption.isEmpty() ? ProductNameText() : m_caption);
}

void CProgressDlg::DestroyWindow() {
    hide();
    m_bCreated = false;
    // The owner gets the activation back from the closing dialog.
    if (m_owner)
        m_owner->activateWindow();
}

void CProgressDlg::SetStatusText(const QString& text) {
    m_status->setText(text);
}

bool CProgressDlg::IsCancelled() {
    DispatchPendingMessages();
    const bool cancelled = m_bCancelPressed;
    m_bCancelPressed = false;
    return cancelled;
}

void CProgressDlg::DispatchPendingMessages() {
    // Handles what is queued now and returns; it never waits for more.
    QCoreApplication::processEvents(QEventLoop::AllEvents);
}

void CProgressDlg::reject() {
    m_bCancelPressed = true;
}

void CProgressDlg::closeEvent(QCloseEvent* event) {
    event->ignore();
    m_bCancelPressed = true;
}

}  // namespace velkarn
