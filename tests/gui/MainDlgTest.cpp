#include <gtest/gtest.h>

#include <QTimer>

#include "MainDlg.h"

TEST(MainDlg, OpensAndCloses) {
    velkarn::CMainDlg dlg;
    QTimer::singleShot(0, &dlg, [&dlg] {
        EXPECT_TRUE(dlg.isVisible());
        dlg.reject();
    });
    EXPECT_EQ(dlg.exec(), QDialog::Rejected);
    EXPECT_FALSE(dlg.isVisible());
}
