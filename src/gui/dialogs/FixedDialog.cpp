/*
 * Builds a dialog from its template and sends its control clicks to OnCommand. accept, reject and
 * CloseDialog all meet in End, which runs OnClosing before QDialog::done hides the window and sets
 * the result.
 */
#include "gui/dialogs/FixedDialog.h"

namespace velkarn {

CFixedDialog::CFixedDialog(QWidget* parent, Ending ending) : QDialog(parent), m_ending(ending) {}

void CFixedDialog::BuildFrame(const DialogFrame& frame) {
    setObjectName(QString::fromLatin1(frame.id.name));
    // Title bar with close box, fixed frame.
    setWindowFlags(Qt::Dialog | Qt::CustomizeWindowHint | Qt::WindowTitleHint |
                   Qt::WindowSystemMenuHint | Qt::WindowCloseButtonHint);
    setWindowTitle(CDialogBuilder::Text(frame.title));

    CDialogBuilder builder(*this, [this](int nID) { OnCommand(nID); });
    builder.Build(frame.controls, frame.width, frame.height);
}

void CFixedDialog::CloseDialog() {
    End(QDialog::Rejected);
}

void CFixedDialog::reject() {
    End(QDialog::Rejected);
}

void CFixedDialog::accept() {
    // With AlwaysClosed even Enter or OK yields Rejected, so exec() doesn't tell the ways out
    // apart.
    End(m_ending == Ending::AcceptedByOk ? QDialog::Accepted : QDialog::Rejected);
}

void CFixedDialog::End(int result) {
    OnClosing();
    QDialog::done(result);
}

}  // namespace velkarn
