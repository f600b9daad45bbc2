#include "platform/MessageBox.h"

#include <QApplication>
#include <QCoreApplication>
#include <QFontMetrics>
#include <QGridLayout>
#include <QMessageBox>
#include <QPushButton>
#include <QSpacerItem>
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

int MessageBoxMinimumWidth(const QString& caption) {
    // Title bars draw their caption in bold, often larger than the text of
    // the window; the room for the window menu, the close button and the
    // margins grows with the font as well.
    QFont font = QApplication::font("QMdiSubWindowTitleBar");
    font.setBold(true);
    const QFontMetrics fm(font);
    return fm.horizontalAdvance(caption) * 5 / 4 + 8 * fm.height();
}

MsgAnswer ShowMessageBox(QWidget* parent, const QString& text, MsgButtons buttons) {
    if (!Queue().empty()) {
        const MsgAnswer answer = Queue().front();
        Queue().pop_front();
        Texts().append(text);
        return answer;
    }
    QMessageBox box(QMessageBox::Warning, QCoreApplication::applicationName(), text,
                    StandardButtons(buttons), parent);
    // A box of a short text ("Busy!") is sized to the text, with only a
    // little room for its caption: the window manager's title bar, with its
    // icon and buttons, then cut the caption to a letter. The box can be
    // neither minimised nor maximised (it is fixed in size and modal), so it
    // asks for the close button alone, and it is made wide enough for the
    // caption beside the buttons a title bar has.
    box.setWindowFlags(Qt::Dialog | Qt::CustomizeWindowHint | Qt::WindowTitleHint |
                       Qt::WindowCloseButtonHint);
    if (auto* grid = qobject_cast<QGridLayout*>(box.layout()))
        grid->addItem(new QSpacerItem(MessageBoxMinimumWidth(box.windowTitle()), 0,
                                      QSizePolicy::Minimum, QSizePolicy::Fixed),
                      grid->rowCount(), 0, 1, grid->columnCount());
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
    // Drops the waiting answers only; recorded texts stay until TakeMessageBoxTexts.
    Queue().clear();
}
}  // namespace testing

}  // namespace velkarn
