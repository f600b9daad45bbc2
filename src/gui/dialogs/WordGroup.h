#pragma once

#include <filesystem>
#include <string>

#include "core/list/WordLists.h"
#include "gui/Resource.h"
#include "gui/listctrl/StyledListCtrl.h"

class QWidget;

namespace velkarn {

class ProfileStore;

// One word list a settings dialog edits: its check box, its list, its two
// buttons, the word list it edits and the appearance section of its list.
// The functions below find the group's controls among the dialog's children
// by these identifiers.
struct WordGroup {
    res::ResourceId check;
    res::ResourceId list;
    res::ResourceId add;
    res::ResourceId del;
    CSerStringArray WordLists::*words;
    const char* section;
};

// The group's list control in the dialog.
CStyledListCtrl& WordGroupList(const QWidget& dialog, const WordGroup& group);

// Once, right after the controls are made: no header, rows from source.
void PrepareWordGroupList(const QWidget& dialog, const WordGroup& group,
                          CStyledListCtrl::CellTextSource source);
// The list's appearance from its section in the store, and its one column.
void SetupWordGroupList(const QWidget& dialog, const WordGroup& group, const ProfileStore& store);
// As many rows as the group's word list has words.
void UpdateWordGroupRowCount(const QWidget& dialog, const WordGroup& group, const WordLists& words);
// The list and the two buttons follow the check box.
void EnableWordGroup(const QWidget& dialog, const WordGroup& group);

// Add...: words typed into the text entry dialog join the group's list.
void AddWordGroupWords(QWidget& dialog, const WordGroup& group, WordLists& words,
                       const ProfileStore& store);
// Delete: the selected words leave the group's list, without asking.
void DeleteWordGroupWords(const QWidget& dialog, const WordGroup& group, WordLists& words);
// The text of a row of the group's list: the word in column 0, nothing
// elsewhere.
void GetWordGroupText(const WordGroup& group, const WordLists& words, int row, int column,
                      std::string& text);

// Loads the word lists file into words, showing its messages and any
// failure over the dialog. Without a readable file words stay as they were,
// and so do words that could not be saved earlier in this session.
void LoadWordListsFile(QWidget& dialog, const std::filesystem::path& file, WordLists& words);
// Saves words to the file. A save that fails says so over the dialog, naming
// the file and the reason, and marks words as the session's own (unsaved)
// lists; a save that succeeds clears that mark.
void SaveWordListsFile(QWidget& dialog, const std::filesystem::path& file, WordLists& words);

}  // namespace velkarn
