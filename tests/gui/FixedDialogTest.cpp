/*
 * Drives a small dialog through each way of leaving it, under both endings, and checks the closing
 * steps, the visibility and the result. The template and frame give CountingDialog its controls,
 * and a table pairs each user action with whether it ends as OK does. For every pairing the test
 * shows a new dialog, applies the action, then closes it a second time.
 */
#include <gtest/gtest.h>

#include <QLineEdit>
#include <QPushButton>
#include <QTest>
#include <functional>
#include <string>
#include <vector>

#include "gui/Resource.h"
#include "gui/dialogs/FixedDialog.h"

namespace velkarn {
namespace {

using namespace res;

// The edit takes the Enter and Escape presses, which must end the dialog from there just as the
// two buttons do when clicked.
constexpr ControlTemplate kTemplate[] = {
    {ControlKind::Edit, IDC_START_WORD, u"", 7, 7, 60, 13},
    {ControlKind::DefPushButton, ID_OK, u"OK", 7, 30, 50, 14},
    {ControlKind::PushButton, ID_CANCEL, u"Close", 60, 30, 50, 14},
};
constexpr DialogFrame kFrame = {IDD_OUTPUT_PROC, u"Frame", kTemplate, 120, 50};

// Counts its closing steps; OK accepts and Close closes, as the dialogs'
// message maps do.
class CountingDialog : public CFixedDialog {
public:
    explicit CountingDialog(Ending ending) : CFixedDialog(nullptr, ending) { BuildFrame(kFrame); }
    bool OnCommand(int nID) override {
        if (nID == ID_OK)
            accept();
        else if (nID == ID_CANCEL)
            CloseDialog();
        else
            return false;
        return true;
    }
    using CFixedDialog::Control;
    using CFixedDialog::Ending;
    // Read after the first and the second close, so that a repeated run shows up as 2.
    int closings = 0;

protected:
    void OnClosing() override { ++closings; }
};

struct Way {
    const char* name;
    std::function<void(CountingDialog&)> close;
    bool byOk;  // ends as OK does
};

// Every way out runs the closing steps once, however many close requests
// follow; only a dialog whose OK accepts reports OK to its caller.
TEST(FixedDialog, EveryWayOfClosingRunsTheClosingStepsOnce) {
    const std::vector<Way> ways = {
        {"OK",
         [](CountingDialog& d) {
             QTest::mouseClick(d.Control<QPushButton>(ID_OK), Qt::LeftButton);
         },
         true},
        {"Close",
         [](CountingDialog& d) {
             QTest::mouseClick(d.Control<QPushButton>(ID_CANCEL), Qt::LeftButton);
         },
         false},
        {"Enter in the edit",
         [](CountingDialog& d) {
             QTest::keyClick(d.Control<QLineEdit>(IDC_START_WORD), Qt::Key_Return);
         },
         true},
        {"Escape",
         [](CountingDialog& d) {
             QTest::keyClick(d.Control<QLineEdit>(IDC_START_WORD), Qt::Key_Escape);
         },
         false},
        {"close box", [](CountingDialog& d) { d.close(); }, false},
    };
    using Ending = CountingDialog::Ending;
    for (const Ending ending : {Ending::AlwaysClosed, Ending::AcceptedByOk}) {
        for (const Way& way : ways) {
            SCOPED_TRACE(std::string(way.name) +
                         (ending == Ending::AlwaysClosed ? ", always closed" : ", OK accepts"));
            // A new dialog for each case keeps the count and result of one from leaking into the
            // next.
            CountingDialog dlg(ending);
            EXPECT_EQ(dlg.objectName(), QString::fromLatin1(IDD_OUTPUT_PROC.name));
            EXPECT_EQ(dlg.windowTitle(), QStringLiteral("Frame"));
            dlg.show();
            // The simulated input needs a window on screen. If it never appears, the ASSERT ends
            // the whole test, not just this case.
            ASSERT_TRUE(QTest::qWaitForWindowExposed(&dlg));
            way.close(dlg);
            EXPECT_FALSE(dlg.isVisible());
            EXPECT_EQ(dlg.closings, 1);
            dlg.close();  // a closed dialog has nothing more to save
            EXPECT_EQ(dlg.closings, 1);
            // Enter in the edit gives Accepted under AcceptedByOk but Rejected under AlwaysClosed;
            // Escape gives Rejected under both.
            const bool accepted = way.byOk && ending == Ending::AcceptedByOk;
            EXPECT_EQ(dlg.result(), accepted ? QDialog::Accepted : QDialog::Rejected);
        }
    }
}

}  // namespace
}  // namespace velkarn
