/*
 * Checks what the main window shows and opens on behalf of the branding texts: its caption, the
 * web page buttons and the About box. Expected values are mostly built from the same branding
 * functions the program offers, after asserting the facts about this edition that they depend on.
 * Web addresses are collected by a test seam, and modal windows are observed and closed by a
 * timer.
 */
#include <gtest/gtest.h>

#include <QApplication>
#include <QLabel>
#include <QPushButton>
#include <QTemporaryDir>
#include <QTest>
#include <QTimer>
#include <functional>
#include <memory>
#include <string>
#include <vector>

#include "GuiTestUtil.h"
#include "MainDlgFixture.h"
#include "core/branding/BrandingTexts.h"
#include "core/branding/WebLinks.h"
#include "core/list/WordLists.h"
#include "core/storage/MemoryProfileStore.h"
#include "core/workspace/EngineState.h"
#include "gui/MainDlg.h"
#include "gui/Resource.h"
#include "gui/dialogs/AboutDlg.h"
#include "platform/ProgramFolder.h"
#include "platform/widgets/WebLink.h"

namespace velkarn {
namespace {

namespace br = velkarn::branding;

// Branding texts are UTF-8 bytes while Qt hands back QStrings; the explicit length keeps the
// conversion from stopping at a zero byte.
QString Utf8(const std::string& bytes) {
    return QString::fromUtf8(bytes.data(), static_cast<qsizetype>(bytes.size()));
}

// The window is opened during set-up, so the tests use m_dlg straight away.
class MainDlgBrandingTest : public test::MainDlgFixture {
protected:
    MainDlgBrandingTest()
        : MainDlgFixture({.messageBoxes = false, .webAddresses = true, .openInSetUp = true}) {}
    // Runs the action; a modal window it opens is looked at (its class and
    // product name line) and ended with Escape. Returns what was seen, empty
    // when no modal window opened.
    QString ModalOpenedBy(const std::function<void()>& action) {
        QString seen;
        // A modal window holds action() in its own event loop, so only something driven by events
        // can look at it from here.
        QTimer watch;
        watch.setInterval(10);
        QObject::connect(&watch, &QTimer::timeout, &watch, [&seen] {
            QWidget* modal = QApplication::activeModalWidget();
            // Not open yet: the next tick, 10 ms later, looks again.
            if (!modal)
                return;
            seen = QString::fromLatin1(modal->metaObject()->className());
            if (const auto* name = modal->findChild<QLabel*>(
                    QString::fromLatin1(res::IDC_STATIC_PRODUCT_NAME.name)))
                seen += QStringLiteral(": ") + name->text();
            // Escape ends the modal loop and lets action() return; without it the test would hang.
            QTest::keyClick(modal, Qt::Key_Escape);
        });
        // The timer must run before the action, which comes back only after the modal window has
        // closed.
        watch.start();
        action();
        watch.stop();
        return seen;
    }
};

TEST_F(MainDlgBrandingTest, CaptionIsTheProductNameWithTheCoBrandNameInBrackets) {
    const std::string product = br::GetProductName();
    const std::string cobrand = br::GetCoBrandName();
    // Empty texts could match an equally empty caption, so both are required first.
    ASSERT_FALSE(product.empty());
    ASSERT_FALSE(cobrand.empty());
    EXPECT_EQ(m_dlg->windowTitle(), Utf8(product + " [" + cobrand + "]"));
}

TEST_F(MainDlgBrandingTest, MoreSoftwareKeepsItsCaptionWithoutACoBrandLinkCaption) {
    // This edition names the maker itself as co-brand: no partner link.
    ASSERT_FALSE(br::IsCoBranded());
    ASSERT_TRUE(br::GetMoreSoftwareCaption().empty());
    // The ampersand marks the keyboard mnemonic and is part of the button's text.
    EXPECT_EQ(Button(res::IDC_MORE_SOFTWARE)->text(), QStringLiteral("&More Software..."));
}

TEST_F(MainDlgBrandingTest, WebButtonsHandTheirPageAddressToThePlatform) {
    ASSERT_FALSE(br::IsCoBranded());
    const std::string base = br::GetWebAddressBase();
    // The page name is appended directly as the value of this last parameter, giving
    // "&page=update&version=100100602" at the end of the first address.
    ASSERT_TRUE(base.ends_with("&page="));
    struct Case {
        res::ResourceId button;
        std::string address;
    };
    const std::vector<Case> cases = {
        {res::IDC_CHECK_FOR_UPDATES, base + "update&version=100100602"},
        {res::IDC_MORE_SOFTWARE, base + "more&version=100100602"},
    };
    for (const Case& c : cases) {
        QTest::mouseClick(Button(c.button), Qt::LeftButton);
        // Exactly one address is expected per click, so taking them must also clear them, or the
        // second round would find two.
        EXPECT_EQ(testing::TakeWebAddresses(), std::vector<std::string>{c.address})
            << c.button.name;
    }
}

TEST_F(MainDlgBrandingTest, AboutButtonAndWindowMenuRunTheAboutBoxModally) {
    // ModalOpenedBy joins class name and product label with ": ", and the meta-object's class name
    // includes the namespace.
    const QString about = QStringLiteral("velkarn::CAboutDlg: ") + Utf8(br::GetProductName());
    EXPECT_EQ(ModalOpenedBy([&] { QTest::mouseClick(Button(res::IDC_ABOUT), Qt::LeftButton); }),
              about);
    // The same command sent directly, without the button; it must also report itself handled.
    EXPECT_EQ(ModalOpenedBy([&] { EXPECT_TRUE(m_dlg->OnCommand(res::IDC_ABOUT)); }), about);
    // Any window-menu command from 16 to 31 is the About item.
    for (const int nID : {0x10, 0x1F})
        EXPECT_EQ(ModalOpenedBy([&] { m_dlg->OnSysCommand(nID); }), about) << nID;
    // 15 and 32 lie just outside the range on either side and must open nothing, which leaves the
    // result empty.
    for (const int nID : {0x0F, 0x20})
        EXPECT_EQ(ModalOpenedBy([&] { m_dlg->OnSysCommand(nID); }), QString()) << nID;
    // The Escape keys went to the About box and did not close the main window.
    EXPECT_TRUE(m_dlg->isVisible());
}

}  // namespace
}  // namespace velkarn
