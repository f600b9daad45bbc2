#pragma once

#include <filesystem>
#include <string>

#include "core/filters/FilterSettings.h"
#include "core/list/WordLists.h"
#include "gui/dialogs/FixedDialog.h"

class QCheckBox;
class QComboBox;
class QLineEdit;
class QSpinBox;

namespace velkarn {

class CStyledListCtrl;
class ProfileStore;

// Edits the filters beyond those of Filter Setup: the exclude words with
// their list, the extension filter, the pattern, the match and reject
// expressions, the form of international names, how far stripping an extension
// cuts, whether the tests look at the label only and whether an import takes
// URLs' host names, the lookalikes filter with its watch words, and the
// dictionary words filter. Whatever way it is closed, it writes its settings
// and saves the word lists file (the exclude and watch words are its fourth
// and fifth lists), so that the next Go runs with what it shows. The reject and keep lists are file
// names, typed or chosen with Browse... It checks nothing: Go does, before a
// run starts.
class CMoreFiltersDlg : public CFixedDialog {
    Q_OBJECT

public:
    // Reads the dialog's settings from the store. The dialog edits the
    // program's word lists in place; wordListsFile is where they are loaded
    // from when the dialog starts and saved to when it closes.
    CMoreFiltersDlg(WordLists& words, ProfileStore& store, std::filesystem::path wordListsFile,
                    QWidget* parent = nullptr);

    bool OnCommand(int nID) override;
    // The exclude box: the list and its buttons follow it.
    void OnExcludeCheck();
    // Add...: words typed into the text entry dialog join the exclude list.
    void OnAddWords();
    // Delete: the selected words leave the exclude list, without asking.
    void OnDeleteWords();
    // Browse...: the file chooser's file goes into the list's box.
    void OnBrowseList(QLineEdit& edit, const QString& title);
    // Row text requests of the exclude list.
    void OnGetDispInfo(int row, int column, std::string& text) const;

    // The values as the dialog last read them from its controls.
    const FilterSettings& Settings() const { return m_settings; }
    CStyledListCtrl& ExcludeList() const;
    CStyledListCtrl& WatchList() const;

protected:
    // The one way out (the "OK" button, Escape, the close box, Enter): the
    // settings are written and the word lists file saved.
    void OnClosing() override;

private:
    void CreateControls();
    void OnInitDialog();
    // Members into the controls, and the controls into the members.
    void LoadSettings();
    void SaveSettings();
    // The watch list, its buttons, the way and the distance follow the
    // lookalikes check box.
    void EnableWatchGroup();

    WordLists& m_words;
    ProfileStore& m_store;
    std::filesystem::path m_wordListsFile;
    FilterSettings m_settings;

    // The controls the dialog exchanges values with.
    QCheckBox* m_pExcludeFilter = nullptr;
    QLineEdit* m_pExtensionFilter = nullptr;
    QLineEdit* m_pPattern = nullptr;
    QLineEdit* m_pMatchExpression = nullptr;
    QLineEdit* m_pRejectExpression = nullptr;
    QComboBox* m_pIdnForm = nullptr;
    QComboBox* m_pStripTldMode = nullptr;
    QCheckBox* m_pTestLabelOnly = nullptr;
    QCheckBox* m_pImportUrls = nullptr;
    QLineEdit* m_pImportColumn = nullptr;
    QCheckBox* m_pValidHostNames = nullptr;
    QLineEdit* m_pRejectList = nullptr;
    QLineEdit* m_pKeepList = nullptr;
    QLineEdit* m_pWatchFile = nullptr;
    QCheckBox* m_pLookalikeFilter = nullptr;
    QComboBox* m_pLookalikeMode = nullptr;
    QSpinBox* m_pLookalikeDistance = nullptr;
    // What the distance box showed when the settings were loaded, its lowest
    // value (kShownByLength) for a distance left to each word's length.
    static constexpr int kShownByLength = -1;
    int m_nShownDistance = kShownByLength;
    QLineEdit* m_pDictionaryWords = nullptr;
    QLineEdit* m_pDictionary = nullptr;
};

}  // namespace velkarn
