#include <gtest/gtest.h>

#include <QApplication>
#include <QCoreApplication>
#include <QFontMetrics>
#include <QLabel>
#include <QMessageBox>
#include <QWidget>

#include "ModalDialog.h"
#include "platform/MessageBox.h"

namespace velkarn {
namespace {

using test::WithModal;

// The box as it is on the screen once shown: its width, its flags, the
// width its text takes.
struct Shown {
    int width = 0;
    Qt::WindowFlags flags;
    int textWidth = 0;
};

Shown ShowAndClose(const QString& text) {
    testing::ClearMessageBoxQueue();
    Shown shown;
    QWidget parent;
    parent.show();
    WithModal<QMessageBox>([&] { ShowMessageBox(&parent, text); },
                           [&](QMessageBox& box) {
                               shown.width = box.width();
                               shown.flags = box.windowFlags();
                               shown.textWidth = box.fontMetrics().horizontalAdvance(text);
                               box.done(QMessageBox::Ok);
                           });
    return shown;
}

// "Busy!" made a box as narrow as its text and its OK button, whose title
// bar the window manager then had no room in for the caption.
TEST(MessageBox, AShortTextStillLeavesTheCaptionRoomBesideTheTitleBarsButtons) {
    const QString saved = QCoreApplication::applicationName();
    for (const QString& caption :
         {QStringLiteral("velkarn"), QStringLiteral("a much longer program caption here")}) {
        SCOPED_TRACE(caption.toStdString());
        QCoreApplication::setApplicationName(caption);
        const Shown busy = ShowAndClose(QStringLiteral("Busy!"));
        QFont bold = QApplication::font("QMdiSubWindowTitleBar");
        bold.setBold(true);
        const QFontMetrics fm(bold);
        // The caption and, beside it, the room of at least four title bar
        // buttons of the font's height.
        EXPECT_GE(busy.width, fm.horizontalAdvance(caption) + 4 * fm.height());
        EXPECT_GE(busy.width, MessageBoxMinimumWidth(caption));
        // Fixed in size and modal: no minimise or maximise button to make room for.
        EXPECT_FALSE(busy.flags.testFlag(Qt::WindowMinimizeButtonHint));
        EXPECT_FALSE(busy.flags.testFlag(Qt::WindowMaximizeButtonHint));
        EXPECT_TRUE(busy.flags.testFlag(Qt::WindowCloseButtonHint));
        EXPECT_TRUE(busy.flags.testFlag(Qt::WindowTitleHint));
        // Without it the window system is asked for every button there is.
        EXPECT_TRUE(busy.flags.testFlag(Qt::CustomizeWindowHint));
    }
    QCoreApplication::setApplicationName(saved);
    // A long line still widens the box past that least width.
    const QString line(120, QLatin1Char('x'));
    const Shown wide = ShowAndClose(line);
    EXPECT_GT(wide.width, MessageBoxMinimumWidth(QCoreApplication::applicationName()));
}

}  // namespace
}  // namespace velkarn
