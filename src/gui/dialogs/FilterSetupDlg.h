#pragma once

#include <array>
#include <filesystem>
#include <string>

#include "core/filters/FilterSettings.h"
#include "core/list/WordLists.h"
#include "gui/dialogs/FixedDialog.h"
#include "gui/dialogs/WordGroup.h"

class QLineEdit;
class QCheckBox;

namespace velkarn {

class CStyledListCtrl;
class ProfileStore;

// Edits the filter settings of a run: the forbidden characters, the length
// bounds, the repeated-characters test and the three word filters with their
// word lists. Whatever way it is closed, it writes its seven settings and
// saves the word lists file, so that the next Go runs with what it shows.
class CFilterSetupDlg : public CFixedDialog {
    Q_OBJECT

public:
    // One word filter.
    using WordGroup = velkarn::WordGroup;
    // Left to right as the dialog shows them.
    static const std::array<WordGroup, 3> kGroups;

    // Reads the dialog's seven settings from the store. The dialog edits the
    // program's word lists in place; wordListsFile is where they are loaded
    // from when the dialog starts and saved to when it closes.
    CFilterSetupDlg(WordLists& words, ProfileStore& store, std::filesystem::path wordListsFile,
                    QWidget* parent = nullptr);

    bool OnCommand(int nID) override;
    // A word filter's check box: its list and buttons follow the box.
    void OnFilterCheck(const WordGroup& group);
    // Add...: words typed into the text entry dialog join the group's list.
    void OnAddWords(const WordGroup& group);
    // Delete: the selected words leave the group's list, without asking.
    void OnDeleteWords(const WordGroup& group);
    // Row text requests of the three lists.
    void OnGetDispInfo(int nCtrlId, int row, int column, std::string& text) const;

    // The values as the dialog last read them from its controls.
    const FilterSettings& Settings() const { return m_settings; }
    CStyledListCtrl& List(const WordGroup& group) const;

protected:
    // The one way out (the "OK" button, Escape, the close box, Enter): the
    // settings are written and the word lists file saved.
    void OnClosing() override;

private:
    void CreateControls();
    void OnInitDialog();
    // Members into the controls, and the controls into the members.
    // Whether the length bounds count the extension, beside the boxes.
    void ShowLengthCounting();
    void LoadSettings();
    void SaveSettings();

    WordLists& m_words;
    ProfileStore& m_store;
    std::filesystem::path m_wordListsFile;
    FilterSettings m_settings;

    // The controls the dialog exchanges values with.
    QLineEdit* m_pIgnoreChars = nullptr;
    QLineEdit* m_pMaxChars = nullptr;
    QLineEdit* m_pMinChars = nullptr;
    QCheckBox* m_pIgnoreDoubleChar = nullptr;
    QCheckBox* m_pStartFilter = nullptr;
    QCheckBox* m_pEndFilter = nullptr;
    QCheckBox* m_pAnyFilter = nullptr;
};

}  // namespace velkarn
