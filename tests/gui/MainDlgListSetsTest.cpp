#include <gtest/gtest.h>

#include <QFile>
#include <QPushButton>
#include <QTest>
#include <chrono>
#include <filesystem>
#include <memory>
#include <string>
#include <vector>

#include "GuiTestUtil.h"
#include "MainDlgFixture.h"
#include "ModalDialog.h"
#include "core/filters/ReferenceNames.h"
#include "core/input/ImportNames.h"
#include "core/list/ListFiles.h"
#include "core/list/WordLists.h"
#include "core/storage/Settings.h"
#include "core/workspace/ReferenceSetCache.h"
#include "gui/Resource.h"
#include "gui/dialogs/OutputProcDlg.h"
#include "platform/MessageBox.h"

namespace velkarn {
namespace {

using test::FillList;
using test::Names;
namespace mb = velkarn::testing;

// The reject and keep lists' sets in the window: read once, used again by the
// next Go while nothing that made them changed, let go before a new one is read.
class MainDlgListSetsTest : public test::MainDlgFixture {
protected:
    MainDlgListSetsTest() : MainDlgFixture({.openInSetUp = true}) {}

    void SetUp() override {
        MainDlgFixture::SetUp();
        using namespace settings;
        m_reject = (Folder() / "yesterday.txt").string();
        m_keep = (Folder() / "keep.txt").string();
        Write(m_reject, "Hello.com\nworld.net\n");
        Write(m_keep, "hello.com\nnewer.com\nfresh.org\n");
        m_store.WriteProfileString(kMinChars.section, kMinChars.name, "1");
        m_store.WriteProfileString(kRejectList.section, kRejectList.name, m_reject);
        FillList(m_engine, ListId::Input, {"hello.com", "world.net", "newer.com", "fresh.org"});
        // Each read from the files, and whether the set read before it was
        // gone by then.
        mb::SetReferenceLoadHook([this](ReferenceList list) {
            m_loads.push_back(list);
            m_oldGoneAtLoad.push_back(m_lastSet.expired());
        });
    }
    void TearDown() override {
        mb::SetReferenceLoadHook(nullptr);
        MainDlgFixture::TearDown();
    }

    static void Write(const std::string& path, const QByteArray& bytes) {
        QFile f(QString::fromStdString(path));
        ASSERT_TRUE(f.open(QIODevice::WriteOnly | QIODevice::Truncate));
        f.write(bytes);
    }
    // Go to the end of the run and the refresh tick that notices it; the
    // reject set the run used is remembered (weakly).
    void RunToEnd() {
        QTest::mouseClick(Button(res::IDC_GO), Qt::LeftButton);
        m_engine.WaitForRun();
        m_dlg->OnTimer(res::IDT_REFRESH);
        EXPECT_FALSE(m_engine.Run().IsBusy());
        if (auto held = m_engine.ReferenceSets().Held(ReferenceList::Reject))
            m_lastSet = held;
    }
    size_t TakeLoads() {
        const size_t n = m_loads.size();
        m_loads.clear();
        return n;
    }

    std::string m_reject;
    std::string m_keep;
    std::vector<ReferenceList> m_loads;
    std::vector<bool> m_oldGoneAtLoad;
    std::weak_ptr<const ReferenceNames> m_lastSet;
};

TEST_F(MainDlgListSetsTest, AnUnchangedListIsReadOnceAndUsedByTheNextGo) {
    RunToEnd();
    EXPECT_EQ(TakeLoads(), 1u);
    const std::vector<std::string> first = Names(m_engine, ListId::Output);
    EXPECT_EQ(first, (std::vector<std::string>{"newer.com", "fresh.org"}));
    ASSERT_FALSE(m_lastSet.expired());
    const ReferenceNames* held = m_lastSet.lock().get();

    for (int go = 0; go < 2; ++go) {
        RunToEnd();
        EXPECT_EQ(TakeLoads(), 0u) << "Go " << go + 2 << " read the unchanged list again";
        EXPECT_EQ(m_engine.ReferenceSets().Held(ReferenceList::Reject).get(), held);
        EXPECT_EQ(Names(m_engine, ListId::Output), first);
    }

    // The keep list beside it is held the same way, each list on its own.
    m_store.WriteProfileString(settings::kKeepList.section, settings::kKeepList.name, m_keep);
    RunToEnd();
    EXPECT_EQ(m_loads, std::vector<ReferenceList>{ReferenceList::Keep});
    TakeLoads();
    RunToEnd();
    EXPECT_EQ(TakeLoads(), 0u);
    EXPECT_EQ(Names(m_engine, ListId::Output),
              (std::vector<std::string>{"newer.com", "fresh.org"}));
}

// Whatever made the set changes, the next Go reads the list again, and the
// set it held is freed before the new read begins.
TEST_F(MainDlgListSetsTest, AChangedFileOrSettingReadsTheListAgainAfterFreeingTheOldSet) {
    using namespace settings;
    namespace fs = std::filesystem;
    struct Case {
        const char* what;
        std::function<void()> change;
        std::vector<std::string> output;  // of the Go after the change
    };
    const std::string other = (Folder() / "other.txt").string();
    Write(other, "newer.com\n");
    const std::vector<std::string> usual{"newer.com", "fresh.org"};
    // Each change after the ones before it; where the set read is another,
    // the output shows it (a set held past its change would not).
    const std::vector<std::string> one{"newer.com"};
    const Case cases[] = {
        {"the same bytes, touched",
         [&] {
             fs::last_write_time(m_reject, fs::last_write_time(m_reject) + std::chrono::seconds(2));
         },
         usual},
        {"a file of another size, its time kept",
         [&] {
             const auto time = fs::last_write_time(m_reject);
             Write(m_reject, "Hello.com\nworld.net\nWWW.fresh.org\n");
             fs::last_write_time(m_reject, time);
         },
         one},
        {"another file",
         [&] { m_store.WriteProfileString(kRejectList.section, kRejectList.name, other); },
         {"hello.com", "world.net", "fresh.org"}},
        {"the file named again",
         [&] { m_store.WriteProfileString(kRejectList.section, kRejectList.name, m_reject); }, one},
        {"qualify at the start only",
         [&] { m_store.WriteProfileInt(kQualifyStartOnly.section, kQualifyStartOnly.name, 1); },
         one},
        // "WWW.fresh.org" now stays as it is, and rejects no input name.
        {"qualify off",
         [&] { m_store.WriteProfileInt(kQualifyNames.section, kQualifyNames.name, 0); }, usual},
        {"an upper length bound",
         [&] { m_store.WriteProfileString(kMaxChars.section, kMaxChars.name, "9"); }, usual},
        {"the lower bound",
         [&] { m_store.WriteProfileString(kMinChars.section, kMinChars.name, "2"); }, usual},
        {"other separators",
         [&] {
             m_store.WriteProfileString(kTextParseTokenString.section, kTextParseTokenString.name,
                                        " ");
         },
         usual},
        {"an import column",
         [&] { m_store.WriteProfileString(kImportColumn.section, kImportColumn.name, "1"); },
         usual},
        {"zone owners", [&] { m_store.WriteProfileInt(kZoneOwners.section, kZoneOwners.name, 1); },
         usual},
    };
    RunToEnd();
    ASSERT_EQ(TakeLoads(), 1u);
    for (const Case& c : cases) {
        SCOPED_TRACE(c.what);
        m_oldGoneAtLoad.clear();
        c.change();
        RunToEnd();
        EXPECT_EQ(TakeLoads(), 1u);
        EXPECT_EQ(m_oldGoneAtLoad, std::vector<bool>{true}) << "two sets were held at once";
        EXPECT_EQ(Names(m_engine, ListId::Output), c.output);
        // And the next Go uses what this one read.
        RunToEnd();
        EXPECT_EQ(TakeLoads(), 0u);
    }
}

TEST_F(MainDlgListSetsTest, WithoutHoldingTheSetGoesWithTheRunAndEachGoReadsTheList) {
    m_store.WriteProfileInt(settings::kHoldListSets.section, settings::kHoldListSets.name, 0);
    for (int go = 0; go < 2; ++go) {
        QTest::mouseClick(Button(res::IDC_GO), Qt::LeftButton);
        m_engine.WaitForRun();
        m_dlg->OnTimer(res::IDT_REFRESH);
        EXPECT_EQ(TakeLoads(), 1u);
        EXPECT_EQ(m_engine.ReferenceSets().Held(ReferenceList::Reject), nullptr);
        EXPECT_EQ(Names(m_engine, ListId::Output),
                  (std::vector<std::string>{"newer.com", "fresh.org"}));
    }
}

// Freeing the lists frees the held sets; so does a settings dialog after
// which the next Go would not use them.
TEST_F(MainDlgListSetsTest, WipeAndSettingsThatNoLongerFitLetTheHeldSetGo) {
    // Five names or fewer are wiped without a question.
    RunToEnd();
    ASSERT_FALSE(m_lastSet.expired());
    QTest::mouseClick(Button(res::IDC_WIPE_OUTPUT), Qt::LeftButton);
    EXPECT_TRUE(m_lastSet.expired());
    EXPECT_EQ(m_engine.ReferenceSets().Held(ReferenceList::Reject), nullptr);

    TakeLoads();
    RunToEnd();
    EXPECT_EQ(TakeLoads(), 1u);
    ASSERT_FALSE(m_lastSet.expired());
    // A dialog closed with the settings as they are keeps the set.
    test::WithModal<COutputProcDlg>(
        [&] { m_dlg->OnProcessor(); },
        [](COutputProcDlg& dlg) { dlg.QDialog::done(QDialog::Rejected); });
    EXPECT_FALSE(m_lastSet.expired());
    // Settings changed meanwhile (as the dialog saves them) no longer fit it.
    m_store.WriteProfileInt(settings::kQualifyNames.section, settings::kQualifyNames.name, 0);
    test::WithModal<COutputProcDlg>(
        [&] { m_dlg->OnProcessor(); },
        [](COutputProcDlg& dlg) { dlg.QDialog::done(QDialog::Rejected); });
    EXPECT_TRUE(m_lastSet.expired());

    // Read and held again by the next Go.
    RunToEnd();
    ASSERT_FALSE(m_lastSet.expired());
    // The list no longer named, by hand: the next Go lets it go.
    m_store.WriteProfileString(settings::kRejectList.section, settings::kRejectList.name, "");
    RunToEnd();
    EXPECT_TRUE(m_lastSet.expired());
    EXPECT_EQ(Names(m_engine, ListId::Output),
              (std::vector<std::string>{"hello.com", "world.net", "newer.com", "fresh.org"}));
}

// A run that keeps lookalikes leaves the window able to tell each output
// row's watch word; that takes no reject set, so none stays behind it.
TEST_F(MainDlgListSetsTest, TheLookalikeReasonsOfTheRowsHoldNoSet) {
    using namespace settings;
    WordLists words;
    words.m_watchWords.AddName("hello");
    ASSERT_TRUE(SaveWordLists(Folder() / kWordListsFileName, words));
    m_store.WriteProfileInt(kLookalikes.section, kLookalikes.name, kLookalikesKeep);
    m_store.WriteProfileString(kIgnoreChars.section, kIgnoreChars.name, "");
    m_store.WriteProfileString(kMaxChars.section, kMaxChars.name, "255");
    FillList(m_engine, ListId::Input, {"he1lo.com", "hello.com", "newer.com"});
    RunToEnd();
    EXPECT_EQ(Names(m_engine, ListId::Output), std::vector<std::string>{"he1lo.com"});
    EXPECT_FALSE(m_dlg->OutputRowToolTip(0).isEmpty());
    ASSERT_FALSE(m_lastSet.expired());
    // Only the held set is let go: the output list and its reasons stay.
    m_engine.DropReferenceSets();
    EXPECT_TRUE(m_lastSet.expired());
    EXPECT_FALSE(m_dlg->OutputRowToolTip(0).isEmpty());
}

}  // namespace
}  // namespace velkarn
