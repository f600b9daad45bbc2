/*
 * Joins one word list of a settings dialog to its controls, which are looked up by identifier each
 * time they are needed, while the words are reached through the group's pointer to member of
 * WordLists. The list control is given a row count and a source for the cell texts rather than the
 * words, so adding and deleting change the words first and then set the count again. The file
 * functions at the end work on the whole WordLists and share its unsaved mark: a failed save sets
 * it, and a load then leaves the edited words alone.
 */
#include "gui/dialogs/WordGroup.h"

#include <QCheckBox>
#include <QDialog>
#include <QPushButton>
#include <QString>
#include <algorithm>
#include <climits>
#include <string>
#include <string_view>
#include <utility>
#include <vector>

#include "core/filters/LookalikeMatcher.h"
#include "core/input/ImportNames.h"
#include "core/list/ListFiles.h"
#include "core/list/WordLists.h"
#include "core/storage/Archive.h"
#include "core/storage/ProfileStore.h"
#include "gui/DialogBuilder.h"
#include "gui/dialogs/ImportWithProgress.h"
#include "gui/dialogs/TextEntryDlg.h"
#include "platform/MessageBox.h"
#include "platform/ProgramFolder.h"

namespace velkarn {

namespace {

// The list control counts its rows in an int, so a longer list is cut to INT_MAX rows instead of
// wrapping to a negative count.
int ClampedCount(size_t size) {
    return static_cast<int>(std::min<size_t>(size, INT_MAX));
}

}  // namespace

// The control must already be among the dialog's children, since the result of the search is
// dereferenced as it is.
CStyledListCtrl& WordGroupList(const QWidget& dialog, const WordGroup& group) {
    return *CDialogBuilder::FindChild<CStyledListCtrl>(dialog, group.list);
}

void PrepareWordGroupList(const QWidget& dialog, const WordGroup& group,
                          CStyledListCtrl::CellTextSource source) {
    CStyledListCtrl& view = WordGroupList(dialog, group);
    view.SetHeaderVisible(false);
    // The key action set next copies the group but holds the dialog by reference, so the dialog
    // has to outlive the list control.
    view.SetCellTextSource(std::move(source));
    // The dialogs say that Delete removes the selected entries; it does what
    // the group's Delete button does, which is disabled with the list.
    view.SetDeleteKeyAction(
        [&dialog, group] { CDialogBuilder::FindChild<QPushButton>(dialog, group.del)->click(); });
    view.SetCopyColumn(0);
}

// The section is set before the appearance is loaded, as the load takes its name from the control.
// The column gets the client width of this moment, and deleting relies on it: GetSelectedTexts
// returns nothing while column 0 does not exist.
void SetupWordGroupList(const QWidget& dialog, const WordGroup& group, const ProfileStore& store) {
    CStyledListCtrl& view = WordGroupList(dialog, group);
    view.SetSection(group.section);
    view.LoadAppearance(store, view.GetSection());
    view.SetFont(view.GetListFont(), false);
    view.InsertColumn(0, QStringLiteral("Words"), Qt::AlignLeft, view.GetClientWidth());
}

void UpdateWordGroupRowCount(const QWidget& dialog, const WordGroup& group,
                             const WordLists& words) {
    WordGroupList(dialog, group).SetItemCount(ClampedCount((words.*group.words).GetSize()));
}

void EnableWordGroup(const QWidget& dialog, const WordGroup& group) {
    const bool enabled = CDialogBuilder::FindChild<QCheckBox>(dialog, group.check)->isChecked();
    WordGroupList(dialog, group).setEnabled(enabled);
    CDialogBuilder::FindChild<QPushButton>(dialog, group.add)->setEnabled(enabled);
    CDialogBuilder::FindChild<QPushButton>(dialog, group.del)->setEnabled(enabled);
}

void AddWordGroupWords(QWidget& dialog, const WordGroup& group, WordLists& words,
                       const ProfileStore& store) {
    CTextEntryDlg dlg(&dialog);
    dlg.m_bWords = true;
    if (dlg.exec() != QDialog::Accepted)
        return;
    // Cut at the separators of an import; a word already in the list,
    // ignoring case, is not added again.
    // A watch word keeps its marks (paypal:2, ups:0+).
    CSerStringArray& list = words.*group.words;
    const std::string_view keep =
        group.words == &WordLists::m_watchWords ? kWatchWordMarks : std::string_view();
    const std::string& text = dlg.m_strText;
    // The list and the text are captured by reference; both stay in place until this function
    // returns.
    const auto import = [&list, &text, keep](const SeparatorSet& seps, ImportObserver& observer) {
        return ImportNames(list, text, seps.Keeping(keep), nullptr, &observer);
    };
    if (ImportNamesWithProgress(import, store, &dialog) != 0)
        UpdateWordGroupRowCount(dialog, group, words);
}

void DeleteWordGroupWords(const QWidget& dialog, const WordGroup& group, WordLists& words) {
    CStyledListCtrl& view = WordGroupList(dialog, group);
    std::vector<std::string> texts;
    // The texts are copied out before anything is removed, because the cell source may read from
    // the very words that are about to go. The views made from them point into these copies, which
    // therefore stay untouched until RemoveNames is done.
    view.GetSelectedTexts(0, texts);
    // By text, in one pass over the list.
    const std::vector<std::string_view> views(texts.begin(), texts.end());
    (words.*group.words).RemoveNames(views.data(), views.size());
    // The rows now at the selected places hold other words, which nobody chose.
    view.ClearSelection();
    // A smaller count by itself trims the selection only at the new end. With rows 1 and 2 of five
    // deleted, both would stay selected and show the former rows 3 and 4, hence the clearing
    // first.
    UpdateWordGroupRowCount(dialog, group, words);
}

void GetWordGroupText(const WordGroup& group, const WordLists& words, int row, int column,
                      std::string& text) {
    text.clear();
    if (column == 0)
        text = (words.*group.words).GetItem(row);
}

void LoadWordListsFile(QWidget& dialog, const std::filesystem::path& file, WordLists& words) {
    if (words.m_bUnsaved)
        return;  // the file is older than the lists the user edited
    // Declared outside the try so that the messages can be shown after it; when LoadWordLists
    // throws, the assignment does not take place and the failure text carries the reason.
    LoadResult loaded;
    QString failure;
    try {
        loaded = LoadWordLists(file, words);
    } catch (const ArchiveError& error) {
        failure = QString::fromUtf8(error.what());
    }
    for (const std::string& message : loaded.messages)
        ShowMessageBox(&dialog, QString::fromStdString(message));
    if (!failure.isEmpty())
        ShowMessageBox(&dialog, failure);
}

void SaveWordListsFile(QWidget& dialog, const std::filesystem::path& file, WordLists& words) {
    // A save can fail by returning false with a refusal or by throwing; both ways end as text
    // here, and an empty text stands for success.
    QString failure;
    try {
        std::string refusal;
        if (!SaveWordLists(file, words, &refusal))
            failure = FromPath(file) + QStringLiteral(": ") + QString::fromStdString(refusal);
    } catch (const ArchiveError& error) {
        failure = QString::fromUtf8(error.what());
    }
    words.m_bUnsaved = !failure.isEmpty();
    if (words.m_bUnsaved)
        ShowMessageBox(&dialog, QStringLiteral("The word lists could not be saved.\n%1\nThey are "
                                               "kept as edited until the program closes.")
                                    .arg(failure));
}

}  // namespace velkarn
