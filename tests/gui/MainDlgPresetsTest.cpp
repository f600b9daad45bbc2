#include <gtest/gtest.h>

#include <QAction>
#include <QFile>
#include <QInputDialog>
#include <QMenu>
#include <QTest>
#include <string>
#include <vector>

#include "GuiTestUtil.h"
#include "MainDlgFixture.h"
#include "ModalDialog.h"
#include "core/list/ListFiles.h"
#include "core/list/WordLists.h"
#include "core/storage/Presets.h"
#include "core/storage/Settings.h"
#include "gui/MainDlg.h"
#include "gui/Resource.h"
#include "platform/MessageBox.h"
#include "platform/ProgramFolder.h"
#include "platform/widgets/FileChooser.h"

namespace velkarn {
namespace {

using test::FillList;
using test::Names;
using test::WithModal;
namespace seam = velkarn::testing;
namespace s = settings;

class MainDlgPresetsTest : public test::MainDlgFixture {
protected:
    MainDlgPresetsTest() : MainDlgFixture({.fileChoosers = true}) {}

    void SetUp() override {
        MainDlgFixture::SetUp();
        Open();
        m_dlg->SetPresetsFile(PresetsFile());
    }
    void TearDown() override {
        m_engine.SetBusyForTest(false);
        MainDlgFixture::TearDown();
    }
    std::filesystem::path PresetsFile() const {
        return Folder() / "config" / std::string(presets::kUserPresetsFileName);
    }
    // A submenu of the window menu as it is when it opens.
    QMenu& Submenu(res::ResourceId id) {
        auto* menu = m_dlg->WindowMenu().findChild<QMenu*>(QLatin1String(id.name));
        EXPECT_NE(menu, nullptr) << id.name;
        Q_EMIT menu->aboutToShow();
        return *menu;
    }
    // The texts of a submenu's items, a checked one marked with "*".
    QStringList Items(res::ResourceId id) {
        QStringList items;
        for (QAction* action : Submenu(id).actions())
            if (!action->isSeparator())
                items << (action->isChecked() ? QStringLiteral("*") : QString()) + action->text();
        return items;
    }
    void Choose(res::ResourceId menu, const QString& text) {
        for (QAction* action : Submenu(menu).actions())
            if (action->text() == text) {
                action->trigger();
                return;
            }
        ADD_FAILURE() << "no item " << text.toStdString();
    }
    void SavePreset(const QString& name) {
        WithModal<QInputDialog>(
            [&] { Choose(res::IDM_PRESETS, QStringLiteral("&Save Preset...")); },
            [&](QInputDialog& dlg) {
                EXPECT_EQ(dlg.objectName(), QLatin1String(res::IDD_SAVE_PRESET.name));
                dlg.setTextValue(name);
                dlg.accept();
            });
    }
    void RunToEnd() {
        QTest::mouseClick(Button(res::IDC_GO), Qt::LeftButton);
        m_engine.WaitForRun();
        m_dlg->OnTimer(res::IDT_REFRESH);
    }
    QString WriteNames(const QString& name, const QByteArray& text) {
        const QString path = m_dir.filePath(name);
        QFile f(path);
        EXPECT_TRUE(f.open(QIODevice::WriteOnly));
        f.write(text);
        return path;
    }
};

TEST_F(MainDlgPresetsTest, APresetChosenFromTheMenuSetsTheSettingsAndIsChecked) {
    // The defaults are the investor's: that item is checked.
    EXPECT_EQ(
        Items(res::IDM_PRESETS),
        (QStringList{QStringLiteral("*Investor"), QStringLiteral("Lookalike Hunt"),
                     QStringLiteral("New Registrations"), QStringLiteral("&Save Preset...")}));

    // A lookalike hunt: the run reaches the lookalikes filter with nothing
    // rejected before it, and Go asks no question about such tests.
    WordLists words;
    words.m_watchWords.AddName("paypal");
    ASSERT_TRUE(SaveWordLists(Folder() / kWordListsFileName, words));
    FillList(m_engine, ListId::Input, {"paypa1-login.com", "pay.com", "shop.com"});
    seam::TakeMessageBoxTexts();
    Choose(res::IDM_PRESETS, QStringLiteral("Lookalike Hunt"));
    EXPECT_EQ(s::ReadString(m_store, s::kIgnoreChars), "");
    EXPECT_EQ(s::ReadInt(m_store, s::kLookalikes), 1);
    EXPECT_EQ(Items(res::IDM_PRESETS).filter(QStringLiteral("*")),
              QStringList{QStringLiteral("*Lookalike Hunt")});
    RunToEnd();
    EXPECT_EQ(seam::TakeMessageBoxTexts(), QStringList());
    EXPECT_EQ(Names(m_engine, ListId::Output), std::vector<std::string>{"paypa1-login.com"});

    // New Registrations asks for the reject list when none is set; the file
    // chosen becomes the setting.
    const QString yesterday = WriteNames(QStringLiteral("yesterday.txt"), "old.com\n");
    seam::QueueMessageBoxAnswer(MsgAnswer::Ok);
    seam::QueueChooserFile(yesterday);
    Choose(res::IDM_PRESETS, QStringLiteral("New Registrations"));
    EXPECT_EQ(seam::TakeMessageBoxTexts().size(), 1);
    EXPECT_EQ(s::ReadString(m_store, s::kRejectList), ToPath(yesterday).string());
    EXPECT_EQ(s::ReadInt(m_store, s::kZoneOwners), 1);
    EXPECT_EQ(s::ReadInt(m_store, s::kQualifyStartOnly), 1);
    EXPECT_EQ(s::ReadInt(m_store, s::kLookalikes), 0);
    // With one set, it is not asked for again, and Investor leaves it.
    Choose(res::IDM_PRESETS, QStringLiteral("New Registrations"));
    EXPECT_EQ(seam::TakeMessageBoxTexts(), QStringList());
    Choose(res::IDM_PRESETS, QStringLiteral("Investor"));
    EXPECT_EQ(s::ReadString(m_store, s::kIgnoreChars), "-xyz");
    EXPECT_EQ(s::ReadString(m_store, s::kRejectList), ToPath(yesterday).string());
    // Nothing was saved, so no presets file was made.
    EXPECT_FALSE(std::filesystem::exists(PresetsFile()));
}

TEST_F(MainDlgPresetsTest, ASavedPresetComesBackFromItsFileAndAppliesItsValues) {
    s::Write(m_store, s::kMinChars, "3");
    s::Write(m_store, s::kIgnoreChars, "q&");
    s::Write(m_store, s::kExtensionFilter, "com,net");
    SavePreset(QStringLiteral("  Short & sweet "));
    ASSERT_TRUE(std::filesystem::exists(PresetsFile()));
    EXPECT_EQ(Items(res::IDM_PRESETS),
              (QStringList{QStringLiteral("Investor"), QStringLiteral("Lookalike Hunt"),
                           QStringLiteral("New Registrations"), QStringLiteral("*Short && sweet"),
                           QStringLiteral("&Save Preset...")}));

    // Back to the defaults, then the saved one again: every value returns.
    Choose(res::IDM_PRESETS, QStringLiteral("Investor"));
    EXPECT_EQ(s::ReadString(m_store, s::kExtensionFilter), "");
    Choose(res::IDM_PRESETS, QStringLiteral("Short && sweet"));
    EXPECT_EQ(s::ReadString(m_store, s::kMinChars), "3");
    EXPECT_EQ(s::ReadString(m_store, s::kIgnoreChars), "q&");
    EXPECT_EQ(s::ReadString(m_store, s::kExtensionFilter), "com,net");

    // Saving under its name again asks before it replaces it; a built-in's
    // name is refused.
    s::Write(m_store, s::kMinChars, "4");
    seam::QueueMessageBoxAnswer(MsgAnswer::No);
    SavePreset(QStringLiteral("short & SWEET"));
    seam::QueueMessageBoxAnswer(MsgAnswer::Yes);
    SavePreset(QStringLiteral("short & SWEET"));
    seam::QueueMessageBoxAnswer(MsgAnswer::Ok);
    SavePreset(QStringLiteral("investor"));
    const QStringList texts = seam::TakeMessageBoxTexts();
    ASSERT_EQ(texts.size(), 3);
    EXPECT_TRUE(texts[2].contains(QStringLiteral("comes with the program")))
        << texts[2].toStdString();
    std::vector<Preset> saved;
    std::string error;
    ASSERT_TRUE(presets::Load(PresetsFile(), saved, error)) << error;
    ASSERT_EQ(saved.size(), 1u);
    EXPECT_EQ(saved[0].name, "short & SWEET");
    EXPECT_EQ(saved[0].ValueOf(s::kMinChars), "4");
}

TEST_F(MainDlgPresetsTest, RecentFilesListTheLastEightImportsAndImportThemAgain) {
    // Nothing imported: an empty submenu that cannot be opened, nothing stored.
    EXPECT_TRUE(Items(res::IDM_RECENT_FILES).isEmpty());
    EXPECT_FALSE(Submenu(res::IDM_RECENT_FILES).isEnabled());
    EXPECT_EQ(m_store.Count(), 0u);

    QStringList paths;
    for (int i = 0; i < 10; ++i)
        paths << WriteNames(QStringLiteral("list%1.txt").arg(i),
                            QByteArray("name") + QByteArray::number(i) + ".com\n");
    m_dlg->ImportFiles(paths);
    // The most recent first, eight of them; importing one again moves it up.
    seam::QueueChooserFile(paths[5]);
    QTest::mouseClick(Button(res::IDC_IMPORT_NAMES), Qt::LeftButton);
    QStringList expected;
    for (int i : {5, 9, 8, 7, 6, 4, 3, 2})
        expected << QStringLiteral("&%1 %2").arg(expected.size() + 1).arg(paths[i]);
    EXPECT_EQ(Items(res::IDM_RECENT_FILES), expected);

    // Chosen, a file is imported again (the input list keeps one of each name).
    m_engine.EmptyList(ListId::Input);
    Choose(res::IDM_RECENT_FILES, expected[6]);
    EXPECT_EQ(Names(m_engine, ListId::Input), std::vector<std::string>{"name3.com"});
    EXPECT_TRUE(Items(res::IDM_RECENT_FILES)[0].endsWith(paths[3]));

    // A file that is gone is said so and leaves the list; the others stay.
    ASSERT_TRUE(QFile::remove(paths[9]));
    seam::TakeMessageBoxTexts();
    seam::QueueMessageBoxAnswer(MsgAnswer::Ok);
    Choose(res::IDM_RECENT_FILES, QStringLiteral("&3 %1").arg(paths[9]));
    const QStringList texts = seam::TakeMessageBoxTexts();
    ASSERT_EQ(texts.size(), 1);
    EXPECT_TRUE(texts[0].contains(QDir::toNativeSeparators(paths[9])));
    const QStringList left = Items(res::IDM_RECENT_FILES);
    EXPECT_EQ(left.size(), 7);
    EXPECT_TRUE(left.filter(paths[9]).isEmpty());
    EXPECT_TRUE(left[0].endsWith(paths[3]));

    // The list is in the settings: a new window over the same store has it.
    m_dlg.reset();
    Open();
    EXPECT_EQ(Items(res::IDM_RECENT_FILES), left);
}

}  // namespace
}  // namespace velkarn
