#include "MessageBox.h"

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
}  // namespace

MsgAnswer ShowMessageBox(QWidget* parent, const QString& text, MsgButtons buttons) {
    if (!Queue().empty()) {
        const MsgAnswer answer = Queue().front();
        Queue().pop_front();
        Texts().append(text);
        return answer;
    }
    QMessageBox box(QMessageBox::Warning, QCoreApplication::applicationName(), text,
                    buttons == MsgButtons::Ok
                        ? QMessageBox::Ok
                        : QMessageBox::Yes | QMessageBox::No | QMessageBox::Cancel,
                    parent);
    switch (box.exec()) {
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
void QueueMessageBoxAnswer(MsgAnswer answer) { Queue().push_back(answer); }
QStringList TakeMessageBoxTexts() {
    QStringList out;
    out.swap(Texts());
    return out;
}
void ClearMessageBoxQueue() { Queue().clear(); }
}  // namespace testing

}  // namespace velkarn
