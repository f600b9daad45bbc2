#pragma once

#include <gtest/gtest.h>

#include <QPushButton>
#include <QTemporaryDir>
#include <QTest>
#include <filesystem>
#include <memory>

#include "GuiTestUtil.h"
#include "core/workspace/EngineState.h"
#include "core/run/FilterRun.h"
#include "core/list/WordLists.h"
#include "core/storage/MemoryProfileStore.h"
#include "gui/MainDlg.h"
#include "gui/Resource.h"
#include "platform/MessageBox.h"
#include "platform/ProgramFolder.h"
#include "platform/widgets/FileChooser.h"
#include "platform/widgets/WebLink.h"

namespace velkarn::test {

// Which test seams a main-window test uses, and whether the window opens
// before each test or when the test calls Open() (after it has prepared the
// lists or the store the window reads when it opens).
struct MainDlgSeams {
    bool messageBoxes = true;   // answers queued, texts recorded
    bool fileChoosers = false;  // chosen files queued
    bool webAddresses = false;  // opened addresses recorded instead of opened
    bool openInSetUp = false;
};

// The main window over its own engine, word lists, memory store and program
// folder (a fresh temporary folder), with the seams emptied before and after
// each test. Its imports run on the stepping clock (StepImportClock), so how
// often they let events through does not depend on the machine. A test that leaves a run going ends it by its own TearDown
// before this one waits for it.
class MainDlgFixture : public ::testing::Test {
protected:
    explicit MainDlgFixture(MainDlgSeams seams = {}) : m_seams(seams) {}

    void SetUp() override {
        ASSERT_TRUE(m_dir.isValid());
        StepImportClock();
        if (m_seams.messageBoxes) {
            velkarn::testing::ClearMessageBoxQueue();
            velkarn::testing::TakeMessageBoxTexts();
        }
        if (m_seams.fileChoosers)
            velkarn::testing::ClearChooserQueue();
        if (m_seams.webAddresses) {
            velkarn::testing::RecordWebAddresses(true);
            velkarn::testing::TakeWebAddresses();
        }
        if (m_seams.openInSetUp) {
            Open();
            ASSERT_TRUE(QTest::qWaitForWindowExposed(m_dlg.get()));
        }
    }

    void TearDown() override {
        m_engine.WaitForRun();
        m_dlg.reset();
        velkarn::testing::ClearImportClock();
        if (m_seams.messageBoxes)
            velkarn::testing::ClearMessageBoxQueue();
        if (m_seams.fileChoosers)
            velkarn::testing::ClearChooserQueue();
        if (m_seams.webAddresses) {
            velkarn::testing::TakeWebAddresses();
            velkarn::testing::RecordWebAddresses(false);
        }
    }

    CMainDlg& Open() {
        m_dlg = std::make_unique<CMainDlg>(m_engine, m_words, m_store);
        m_dlg->SetProgramFolder(Folder());
        m_dlg->show();
        EXPECT_TRUE(QTest::qWaitForWindowExposed(m_dlg.get()));
        return *m_dlg;
    }

    std::filesystem::path Folder() const { return ToPath(m_dir.path()); }

    QPushButton* Button(res::ResourceId id) const {
        return m_dlg->findChild<QPushButton*>(QString::fromLatin1(id.name));
    }
    void Click(res::ResourceId id) {
        QPushButton* button = Button(id);
        ASSERT_NE(button, nullptr) << id.name;
        QTest::mouseClick(button, Qt::LeftButton);
    }

    QTemporaryDir m_dir;
    MemoryProfileStore m_store;
    EngineState m_engine;
    WordLists m_words;
    std::unique_ptr<CMainDlg> m_dlg;

private:
    MainDlgSeams m_seams;
};

}  // namespace velkarn::test
