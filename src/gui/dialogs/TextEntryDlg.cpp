/*
 * Lets the user edit a block of text and hands it back as UTF-8 bytes in m_strText. The
 * constructor only builds the controls; the first showing fills them from m_bWords and m_strText,
 * and accept() writes the edited text back. A caller therefore sets both members before exec() and
 * reads m_strText after it returned Accepted. Cancel leaves the bytes as they were.
 */
#include "gui/dialogs/TextEntryDlg.h"

#include <QGroupBox>
#include <QHBoxLayout>
#include <QPlainTextEdit>
#include <QPushButton>
#include <QVBoxLayout>

#include "core/input/NameEncoding.h"
#include "gui/DialogUnits.h"
#include "gui/Resource.h"

namespace velkarn {

namespace {
// The template's size in dialog units.
constexpr int kWidthDu = 201;
constexpr int kHeightDu = 169;
}  // namespace

CTextEntryDlg::CTextEntryDlg(QWidget* parent) : QDialog(parent) {
    setObjectName(QLatin1String(res::IDD_TEXT_ENTRY.name));
    setWindowTitle(QStringLiteral("Manual Add "));
    setWindowFlags(windowFlags() & ~Qt::WindowContextHelpButtonHint);

    m_prompt =
        new QGroupBox(QStringLiteral("Please type in the domain names (one entry / line)"), this);
    m_prompt->setObjectName(QLatin1String(res::IDC_ENTRY_PROMPT.name));
    m_edit = new QPlainTextEdit(m_prompt);
    m_edit->setObjectName(QLatin1String(res::IDC_ENTRY_TEXT.name));
    // Long names scroll sideways instead of wrapping, so one line stays one entry.
    m_edit->setLineWrapMode(QPlainTextEdit::NoWrap);
    m_edit->setVerticalScrollBarPolicy(Qt::ScrollBarAlwaysOn);
    m_edit->setHorizontalScrollBarPolicy(Qt::ScrollBarAlwaysOn);
    // Tab moves on to the buttons instead of typing a tab into an entry.
    m_edit->setTabChangesFocus(true);
    auto* promptLayout = new QVBoxLayout(m_prompt);
    promptLayout->addWidget(m_edit);

    auto* ok = new QPushButton(QStringLiteral("OK"), this);
    ok->setObjectName(QLatin1String(res::ID_OK.name));
    ok->setDefault(true);
    auto* cancel = new QPushButton(QStringLiteral("Cancel"), this);
    cancel->setObjectName(QLatin1String(res::ID_CANCEL.name));
    connect(ok, &QPushButton::clicked, this, &CTextEntryDlg::accept);
    connect(cancel, &QPushButton::clicked, this, &CTextEntryDlg::reject);

    auto* buttons = new QHBoxLayout;
    buttons->addStretch(1);
    buttons->addWidget(ok);
    buttons->addWidget(cancel);
    auto* layout = new QVBoxLayout(this);
    layout->addWidget(m_prompt, 1);
    layout->addLayout(buttons);
    // Dialog units depend on the font, so the pixel size is worked out from the font this dialog
    // really uses.
    const DialogUnits du(font());
    resize(du.X(kWidthDu), du.Y(kHeightDu));
}

void CTextEntryDlg::setVisible(bool visible) {
    // The caller sets the members between construction and showing.
    if (visible && !m_bInitDone) {
        // Set once, so that hiding and showing the dialog again keeps what the user typed instead
        // of loading m_strText over it.
        m_bInitDone = true;
        OnInitDialog();
    }
    QDialog::setVisible(visible);
}

void CTextEntryDlg::OnInitDialog() {
    QString text = QString::fromUtf8(m_strText.data(), static_cast<qsizetype>(m_strText.size()));
    // The edit separates lines by LF alone, and accept() turns them back: "a\r\nb" is edited as
    // "a\nb".
    text.replace(QStringLiteral("\r\n"), QStringLiteral("\n"));
    m_edit->setPlainText(text);
    if (m_bWords)
        m_prompt->setTitle(QStringLiteral("Please type in the words (one entry/line)"));
    m_edit->setFocus();
}

void CTextEntryDlg::accept() {
    QString text = m_edit->toPlainText();
    text.replace(QLatin1Char('\n'), QStringLiteral("\r\n"));
    // Kept in a named variable because the view made below points into its bytes.
    const QByteArray bytes = text.toUtf8();
    // Text copied from a file saved with a byte-order mark may bring the mark
    // along; it is no part of the first name.
    m_strText.assign(
        WithoutUtf8Bom(std::string_view(bytes.constData(), static_cast<size_t>(bytes.size()))));
    QDialog::accept();
}

}  // namespace velkarn
