/*
 * Builds a modeless find box that leaves the search itself to the callback it was constructed
 * with. Find Next passes the typed text on, and the callback's answer either empties the note or
 * fills it with a not-found message. The dialog keeps no search position of its own.
 */
#include "gui/dialogs/FindDlg.h"

#include <QHBoxLayout>
#include <QLabel>
#include <QLineEdit>
#include <QPushButton>
#include <QVBoxLayout>

#include "gui/Resource.h"

namespace velkarn {

CFindDlg::CFindDlg(FindNext findNext, QWidget* parent)
    : QDialog(parent), m_findNext(std::move(findNext)) {
    setObjectName(QLatin1String(res::IDD_FIND.name));
    setWindowFlags(windowFlags() & ~Qt::WindowContextHelpButtonHint);
    setModal(false);

    auto* label = new QLabel(QStringLiteral("Fi&nd what:"), this);
    m_pText = new QLineEdit(this);
    m_pText->setObjectName(QLatin1String(res::IDC_FIND_TEXT.name));
    label->setBuddy(m_pText);
    auto* next = new QPushButton(QStringLiteral("&Find Next"), this);
    next->setObjectName(QLatin1String(res::IDC_FIND_NEXT.name));
    // Enter in the text field presses this button, so a search can be repeated from the keyboard.
    next->setDefault(true);
    auto* close = new QPushButton(QStringLiteral("Close"), this);
    close->setObjectName(QLatin1String(res::ID_CANCEL.name));
    m_pNote = new QLabel(this);
    m_pNote->setObjectName(QLatin1String(res::IDC_STATIC_FIND_NOTE.name));
    connect(next, &QPushButton::clicked, this, &CFindDlg::OnFindNext);
    // Escape ends in reject too; it hides the dialog, so the text is still there at the next
    // Activate.
    connect(close, &QPushButton::clicked, this, &CFindDlg::reject);
    // A changed text is looked for afresh: the old note no longer holds.
    connect(m_pText, &QLineEdit::textChanged, m_pNote, &QLabel::clear);

    auto* row = new QHBoxLayout;
    row->addWidget(label);
    row->addWidget(m_pText, 1);
    row->addWidget(next);
    row->addWidget(close);
    auto* layout = new QVBoxLayout(this);
    layout->addLayout(row);
    layout->addWidget(m_pNote);
    SetListName(QString());
}

void CFindDlg::SetListName(const QString& name) {
    setWindowTitle(name.isEmpty() ? QStringLiteral("Find") : QStringLiteral("Find in ") + name);
}

// Also serves a dialog that is already open: show() changes nothing then, and the next two calls
// bring it forward.
void CFindDlg::Activate() {
    show();
    raise();
    activateWindow();
    m_pText->setFocus();
    m_pText->selectAll();
}

void CFindDlg::OnFindNext() {
    const QString text = m_pText->text();
    // An empty text never reaches the callback; the note was already cleared when the text
    // changed.
    if (text.isEmpty())
        return;
    const bool found = m_findNext(text.toStdString());
    m_pNote->setText(found ? QString() : QStringLiteral("\"%1\" was not found.").arg(text));
}

}  // namespace velkarn
