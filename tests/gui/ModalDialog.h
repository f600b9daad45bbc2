#pragma once

#include <gtest/gtest.h>

#include <QApplication>
#include <QDialog>
#include <QTimer>
#include <functional>

namespace velkarn::test {

// Runs open(), which shows a modal dialog of type Dlg and waits for it, and
// hands that dialog to handle() from inside its event loop. A handler that
// fails, or leaves the dialog open, never hangs the test: the dialog is then
// ended without any of its own closing code. Returns whether a dialog of that
// type was found.
template <typename Dlg>
bool WithModal(const std::function<void()>& open, const std::function<void(Dlg&)>& handle) {
    bool found = false;
    // A timer of this scope: when open() shows nothing, it never fires later.
    QTimer timer;
    timer.setSingleShot(true);
    QObject::connect(&timer, &QTimer::timeout, qApp, [&] {
        QWidget* modal = QApplication::activeModalWidget();
        if (auto* dlg = qobject_cast<Dlg*>(modal)) {
            found = true;
            handle(*dlg);
        }
        if (QApplication::activeModalWidget() == modal) {
            if (auto* still = qobject_cast<QDialog*>(modal); still && still->isVisible()) {
                ADD_FAILURE() << "the dialog was still open";
                still->QDialog::done(QDialog::Rejected);
            }
        }
    });
    timer.start(0);
    open();
    EXPECT_TRUE(found) << "no " << Dlg::staticMetaObject.className() << " was shown";
    return found;
}

}  // namespace velkarn::test
