#pragma once

#include <gtest/gtest.h>

#include <QAbstractButton>
#include <QTemporaryDir>
#include <QTest>
#include <filesystem>
#include <memory>
#include <string>
#include <vector>

#include "DialogTestUtil.h"
#include "core/list/ListFiles.h"
#include "core/list/SerStringArray.h"
#include "core/list/WordLists.h"
#include "gui/Resource.h"
#include "platform/MessageBox.h"
#include "platform/ProgramFolder.h"

namespace velkarn::test {

// The words of a list, in order.
inline std::vector<std::string> Words(const CSerStringArray& list) {
    std::vector<std::string> out;
    for (size_t i = 0; i < list.GetSize(); ++i)
        out.emplace_back(list.ItemView(i));
    return out;
}

// A word list refusing duplicates, as the word lists file holds them.
inline CSerStringArray WordList(const std::vector<std::string>& words) {
    CSerStringArray list(true);
    for (const std::string& w : words)
        list.AddName(w);
    return list;
}

// A settings dialog that edits word lists: its settings go to a recording
// store, its word lists file lies in a folder of its own, and message boxes
// are answered from the test's queue.
template <typename Dlg>
class WordListDialogTest : public ::testing::Test {
protected:
    void SetUp() override {
        ASSERT_TRUE(m_dir.isValid());
        velkarn::testing::ClearMessageBoxQueue();
        velkarn::testing::TakeMessageBoxTexts();
    }
    void TearDown() override {
        m_dlg.reset();
        velkarn::testing::ClearMessageBoxQueue();
    }

    Dlg& Open() {
        m_dlg = std::make_unique<Dlg>(m_words, m_store, WordFile());
        m_dlg->show();
        EXPECT_TRUE(QTest::qWaitForWindowExposed(m_dlg.get()));
        return *m_dlg;
    }
    std::filesystem::path WordFile() const { return ToPath(m_dir.path()) / kWordListsFileName; }
    template <typename T>
    T* Child(res::ResourceId id) const {
        T* w = m_dlg->template findChild<T*>(Name(id));
        EXPECT_NE(w, nullptr) << id.name;
        return w;
    }
    void Click(res::ResourceId id) {
        QTest::mouseClick(Child<QAbstractButton>(id), Qt::LeftButton);
    }

    QTemporaryDir m_dir;
    RecordingStore m_store;
    WordLists m_words;
    std::unique_ptr<Dlg> m_dlg;
};

}  // namespace velkarn::test
