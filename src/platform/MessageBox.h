#pragma once

#include <QString>
#include <QStringList>

class QWidget;

namespace velkarn {

// YesNoDontAsk: Yes, No and "Don't ask again" (answered DontAsk).
enum class MsgButtons { Ok, YesNo, YesNoCancel, YesNoDontAsk };
enum class MsgAnswer { Ok, Yes, No, Cancel, DontAsk };

// A message box with the application name as caption and the warning icon.
// Tests queue answers: while one is queued no window is shown, and the
// text is recorded instead.
MsgAnswer ShowMessageBox(QWidget* parent, const QString& text, MsgButtons buttons = MsgButtons::Ok);

// The least width of a message box with this caption: the caption in a
// title bar's bold font beside the room of a title bar's icon and buttons.
int MessageBoxMinimumWidth(const QString& caption);

namespace testing {
void QueueMessageBoxAnswer(MsgAnswer answer);
// Texts of the boxes answered from the queue, oldest first; cleared by the call.
QStringList TakeMessageBoxTexts();
void ClearMessageBoxQueue();
}  // namespace testing

}  // namespace velkarn
