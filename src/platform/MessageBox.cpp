#include "platform/MessageBox.h"

#include <QPushButton>
#include <QCoreApplication>
#include <QMessageBox>
#include <deque>

namespace velkarn {

namespace {
std::deque<MsgAnswer>& Queue() {
    static std::deque<MsgAnswer> queue;
    return queue;
}
QStringList& Texts() {
    static QStringList texts;
    return texts;
}
QMessageBox::StandardButtons StandardButtons(MsgButtons buttons) {
    switch (buttons) {
        case MsgButtons::Ok:
            return QMessageBox::Ok;
        case MsgButtons::YesNo:
        case MsgButtons::YesNoDontAsk:
            return QMessageBox::Yes | QMessageBox::No;
        case MsgButtons::YesNoCancel:
            break;
    }
    return QMessageBox::Yes | QMessageBox::No | QMessageBox::Cancel;
}
}  // namespace

MsgAnswer ShowMessageBox(QWidget* parent, const QString& text, MsgButtons buttons) {
    if (!Queue().empty()) {
        const MsgAnswer answer = Queue().front();
        Queue().pop_front();
        Texts().append(text);
        return answer;
    }
    QMessageBox box(QMessageBox::Warning, QCoreApplication::applicationName(), text,
                    StandardButtons(buttons), parent);
    QPushButton* dontAsk =
        buttons == MsgButtons::YesNoDontAsk
            ? box.addButton(QStringLiteral("Don't ask again"), QMessageBox::AcceptRole)
            : nullptr;
    const int result = box.exec();
    if (dontAsk && box.clickedButton() == dontAsk)
        return MsgAnswer::DontAsk;
    switch (result) {
        case QMessageBox::Yes:
            return MsgAnswer::Yes;
        case QMessageBox::No:
            return MsgAnswer::No;
        case QMessageBox::Ok:
            return MsgAnswer::Ok;
        default:
            return MsgAnswer::Cancel;
    }
}

namespace testing {
void QueueMessageBoxAnswer(MsgAnswer answer) {
    Queue().push_back(answer);
}
QStringList TakeMessageBoxTexts() {
    QStringList out;
    out.swap(Texts());
    return out;
}
void ClearMessageBoxQueue() {
    Queue().clear();
}
}  // namespace testing

}  // namespace velkarn
