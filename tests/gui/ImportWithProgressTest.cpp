/*
 * Runs name imports through ImportNamesWithProgress over a shown owner window and checks the names
 * that reach the list as well as what the user meets meanwhile. The call does not return until the
 * import ends, so timers armed beforehand do the looking and the clicking: they fire while the
 * import lets events through. The first two tests pass zero milliseconds and expect the dialog at
 * the first such moment; the last one varies the separator setting in the store.
 */
#include <gtest/gtest.h>

#include <QApplication>
#include <QCursor>
#include <QLabel>
#include <QLocale>
#include <QProgressBar>
#include <QPushButton>
#include <QTimer>
#include <QWidget>
#include <mutex>
#include <string>

#include "gui/dialogs/ImportWithProgress.h"

#include "core/input/ImportNames.h"
#include "core/list/SerStringArray.h"
#include "core/storage/MemoryProfileStore.h"
#include "gui/dialogs/ProgressDlg.h"

using namespace velkarn;

namespace {

// Each name carries its index and ends in CR LF, so 2 gives "n0.com\r\nn1.com\r\n". A name's place
// in the list therefore tells whether one was lost or moved.
std::string Names(int count) {
    std::string text;
    for (int i = 0; i < count; ++i)
        text += "n" + std::to_string(i) + ".com\r\n";
    return text;
}

// The dialog is made inside the call under test, so it has to be searched for among the top-level
// widgets. A hidden one counts as none and gives nullptr.
CProgressDlg* VisibleProgressDlg() {
    for (QWidget* w : QApplication::topLevelWidgets()) {
        if (auto* dlg = qobject_cast<CProgressDlg*>(w); dlg && dlg->isVisible())
            return dlg;
    }
    return nullptr;
}

// What a timer saw each time the import let events through.
struct Seen {
    int ticks = 0;
    // Flags that start true are and-ed at each tick and the one that starts false is or-ed, so a
    // single bad moment sticks until the checks at the end.
    bool progressShown = true;
    bool ownerBlocked = true;  // taking no input, yet not drawn disabled
    bool barOrPercentShown = false;
    bool waitCursor = true;
    bool lockFree = true;
    QStringList statuses;
};

}  // namespace

TEST(ImportWithProgress, ImportsInOrderUnderTheProgressDialogWithTheLockFreeBetweenBatches) {
    QWidget owner;
    owner.show();
    MemoryProfileStore store;
    std::mutex lock;
    CSerStringArray list(false);
    constexpr int kCount = 20000;
    const std::string text = Names(kCount);

    Seen seen;
    QTimer tick;
    // With a zero interval the timer is due whenever events are processed.
    tick.setInterval(0);
    QObject::connect(&tick, &QTimer::timeout, &owner, [&] {
        ++seen.ticks;
        CProgressDlg* dlg = VisibleProgressDlg();
        seen.progressShown = seen.progressShown && dlg;
        // The missing dialog is already recorded in progressShown; the lines below would
        // dereference null.
        if (!dlg)
            return;
        // A modal dialog blocks its owner's input without clearing isEnabled(), so the blocking is
        // read from activeModalWidget().
        seen.ownerBlocked =
            seen.ownerBlocked && owner.isEnabled() && QApplication::activeModalWidget() == dlg;
        seen.barOrPercentShown =
            seen.barOrPercentShown || dlg->Bar()->isVisible() ||
            dlg->findChild<QLabel*>(QStringLiteral("IDC_PROGDLG_PERCENT"))->isVisible();
        const QCursor* cursor = QApplication::overrideCursor();
        seen.waitCursor = seen.waitCursor && cursor && cursor->shape() == Qt::WaitCursor;
        // The window's timer reads the lists under this lock while an import runs.
        if (lock.try_lock())
            lock.unlock();
        else
            seen.lockFree = false;
        seen.statuses.append(dlg->findChild<QLabel*>(QStringLiteral("IDC_PROGDLG_STATUS"))->text());
    });
    tick.start();

    // This form takes the import as a callable, which lets the test hand its own mutex to
    // ImportNames while the separators and the observer come from the caller.
    const size_t added = ImportNamesWithProgress(
        [&](const SeparatorSet& seps, ImportObserver& observer) {
            return ImportNames(list, text, seps, &lock, &observer);
        },
        store, &owner, std::chrono::milliseconds(0));
    tick.stop();

    EXPECT_EQ(added, size_t(kCount));
    ASSERT_EQ(list.GetSize(), size_t(kCount));
    EXPECT_EQ(list.GetItem(0), "n0.com");
    EXPECT_EQ(list.GetItem(kCount - 1), "n19999.com");
    // The flags start at their passing values, so without ticks the checks below would prove
    // nothing.
    ASSERT_GT(seen.ticks, 1) << "the import must let events through";
    EXPECT_TRUE(seen.progressShown);
    EXPECT_TRUE(seen.ownerBlocked);
    EXPECT_FALSE(seen.barOrPercentShown);
    EXPECT_TRUE(seen.waitCursor);
    EXPECT_TRUE(seen.lockFree);
    EXPECT_EQ(seen.statuses.first(), QStringLiteral("Importing Domain Names"));
    EXPECT_TRUE(seen.statuses.last().endsWith(QStringLiteral(" names imported")))
        << seen.statuses.last().toStdString();
    // The count has its thousands separated, so the dialog keeps its width.
    const QLocale grouped(QLocale::English);
    // The text before the first space is the count: "12,345 names imported" gives "12,345", which
    // parses to 12345 and formats back to the same text. An ungrouped "12345" would parse too but
    // come back different.
    const QString count = seen.statuses.last().section(QLatin1Char(' '), 0, 0);
    const int shown = grouped.toInt(count);
    EXPECT_GT(shown, 0) << count.toStdString();
    EXPECT_EQ(count, grouped.toString(shown));

    // Nothing of the import may outlive the call: no visible dialog, no wait cursor left on the
    // override stack.
    EXPECT_TRUE(owner.isEnabled());
    EXPECT_EQ(VisibleProgressDlg(), nullptr);
    EXPECT_EQ(QApplication::overrideCursor(), nullptr);
}

TEST(ImportWithProgress, CancelStopsBetweenNamesAndKeepsTheNamesSoFar) {
    QWidget owner;
    owner.show();
    MemoryProfileStore store;
    CSerStringArray list(false);
    // A name from before the import shows that Cancel takes back nothing; it also shifts the
    // imported names up by one index.
    list.AddName("before.com");
    constexpr int kCount = 100000;
    const std::string text = Names(kCount);

    // Cancel is pressed the first time the import lets events through.
    QTimer::singleShot(0, &owner, [] {
        if (CProgressDlg* dlg = VisibleProgressDlg())
            dlg->findChild<QPushButton*>(QStringLiteral("ID_CANCEL"))->click();
    });
    const size_t added =
        ImportNamesWithProgress(list, text, store, &owner, std::chrono::milliseconds(0));

    // Names were already in when Cancel came, and the import stopped short of the full count.
    EXPECT_GT(added, 0u);
    EXPECT_LT(added, size_t(kCount));
    ASSERT_EQ(list.GetSize(), added + 1);
    EXPECT_EQ(list.GetItem(0), "before.com");
    // The kept names must be an unbroken run from the start: item 1 is n0.com, item 2 is n1.com,
    // and so on.
    for (size_t i = 0; i < added; ++i)
        ASSERT_EQ(list.GetItem(int64_t(i) + 1), "n" + std::to_string(i) + ".com");
    EXPECT_TRUE(owner.isEnabled());
}

TEST(ImportWithProgress, SeparatorsComeFromTheSettingsAndDuplicatesAreNotCounted) {
    QWidget owner;
    owner.show();
    MemoryProfileStore store;
    struct Case {
        const char* tokens;  // nullptr: the setting is absent
        const char* text;
        std::vector<std::string> names;
    };
    // Without the setting, commas, semicolons and spaces all separate. With ";" alone, "a b" and
    // "c\tx" stay whole, yet the line break still splits off "d". Separators in a row make no
    // empty names.
    const Case cases[] = {
        {nullptr, "a.com, b.com;c.com\r\nd.com", {"a.com", "b.com", "c.com", "d.com"}},
        {";", "a b;c\tx\r\nd", {"a b", "c\tx", "d"}},
        {"", "a b;c\nd", {"a b;c", "d"}},
        {nullptr, "", {}},
        {nullptr, " ;;\r\n", {}},
    };
    for (const Case& c : cases) {
        // The store is shared by all cases, so an absent setting has to be removed or the previous
        // case's tokens would still apply.
        if (c.tokens)
            store.WriteProfileString("Settings", "Text Parse Token String", c.tokens);
        else
            store.RemoveValue("Settings", "Text Parse Token String");
        CSerStringArray list(false);
        EXPECT_EQ(ImportNamesWithProgress(list, c.text, store, &owner), c.names.size()) << c.text;
        ASSERT_EQ(list.GetSize(), c.names.size()) << c.text;
        for (size_t i = 0; i < c.names.size(); ++i)
            EXPECT_EQ(list.GetItem(int64_t(i)), c.names[i]) << c.text;
        EXPECT_TRUE(owner.isEnabled());
    }

    store.RemoveValue("Settings", "Text Parse Token String");
    // This list takes SHOP as a duplicate of shop, so three words count as two, and importing the
    // same words again counts none.
    CSerStringArray words(true);
    EXPECT_EQ(ImportNamesWithProgress(words, "shop web SHOP", store, &owner), 2u);
    EXPECT_EQ(ImportNamesWithProgress(words, "shop web", store, &owner), 0u);
}
