#include "gui/dialogs/MoreFiltersDlg.h"

#include <QCheckBox>
#include <QComboBox>
#include <QLabel>
#include <QLineEdit>
#include <QRegularExpressionValidator>
#include <QSpinBox>
#include <algorithm>

#include "core/filters/EditDistance.h"
#include "core/storage/ProfileStore.h"
#include "core/storage/Settings.h"
#include "gui/DialogBuilder.h"
#include "gui/Resource.h"
#include "gui/dialogs/EditBytes.h"
#include "gui/dialogs/WordGroup.h"
#include "gui/listctrl/StyledListCtrl.h"
#include "platform/widgets/FileChooser.h"

namespace velkarn {

namespace {

using namespace res;

// 401 by 366 dialog units: the exclude words on the left, as a word filter
// of Filter Setup; the texts and choices in the middle; the watch words of
// the lookalikes filter on the right, edited as the exclude words are; the
// switches and files below. Controls in template order, which is also the
// tab order.
constexpr ControlTemplate kTemplate[] = {
    {ControlKind::GroupBox, IDC_STATIC_EXCLUDE_GROUP, u"Ignore domains that contain", 7, 7, 108,
     197},
    {ControlKind::CheckBox, IDC_EXCLUDE_FILTER, u"Any of these words", 14, 19, 94, 12},
    {ControlKind::ListView, IDC_EXCLUDE_LIST, u"", 14, 33, 94, 149},
    {ControlKind::PushButton, IDC_ADD_EXCLUDE_WORDS, u"Add...", 14, 186, 45, 14},
    {ControlKind::PushButton, IDC_DELETE_EXCLUDE_WORDS, u"Delete", 63, 186, 45, 14},
    {ControlKind::LabelMultiline, IDC_STATIC_EXTENSION_FILTER,
     u"Keep only domains with one of these extensions (eg: com, net, co.uk)", 123, 7, 156, 16},
    {ControlKind::Edit, IDC_EXTENSION_FILTER, u"", 123, 24, 156, 13},
    {ControlKind::LabelMultiline, IDC_STATIC_PATTERN,
     u"Pattern before the extension (L letter, N digit, C consonant, V vowel)", 123, 41, 156, 16},
    {ControlKind::Edit, IDC_PATTERN, u"", 123, 58, 156, 13},
    {ControlKind::LabelMultiline, IDC_STATIC_MATCH_EXPRESSION,
     u"Keep only domains that match this regular expression", 123, 75, 156, 16},
    {ControlKind::Edit, IDC_MATCH_EXPRESSION, u"", 123, 92, 156, 13},
    {ControlKind::LabelMultiline, IDC_STATIC_REJECT_EXPRESSION,
     u"Ignore domains that match this regular expression", 123, 109, 156, 16},
    {ControlKind::Edit, IDC_REJECT_EXPRESSION, u"", 123, 126, 156, 13},
    {ControlKind::LabelMultiline, IDC_STATIC_IDN_FORM,
     u"International domain names, before the tests", 123, 143, 156, 16},
    {ControlKind::DropList, IDC_IDN_FORM, u"", 123, 160, 156, 14},
    {ControlKind::LabelMultiline, IDC_STATIC_STRIP_TLD_MODE, u"Stripping domain extensions removes",
     123, 178, 156, 16},
    {ControlKind::DropList, IDC_STRIP_TLD_MODE, u"", 123, 195, 156, 14},
    {ControlKind::GroupBox, IDC_STATIC_WATCH_GROUP, u"Domains that look like", 286, 7, 108, 197},
    {ControlKind::CheckBox, IDC_LOOKALIKE_FILTER, u"Any of these words", 293, 19, 94, 12},
    {ControlKind::ListView, IDC_WATCH_LIST, u"", 293, 33, 94, 85},
    {ControlKind::PushButton, IDC_ADD_WATCH_WORDS, u"Add...", 293, 122, 45, 14},
    {ControlKind::PushButton, IDC_DELETE_WATCH_WORDS, u"Delete", 342, 122, 45, 14},
    {ControlKind::DropList, IDC_LOOKALIKE_MODE, u"", 293, 140, 94, 14},
    {ControlKind::Label, IDC_STATIC_LOOKALIKE_DISTANCE, u"Edits", 293, 160, 30, 10},
    {ControlKind::SpinBox, IDC_LOOKALIKE_DISTANCE, u"", 325, 158, 62, 13},
    {ControlKind::Label, IDC_STATIC_WATCH_FILE, u"And the words of a file", 293, 175, 94, 10},
    {ControlKind::Edit, IDC_WATCH_FILE, u"", 293, 187, 48, 13},
    {ControlKind::PushButton, IDC_BROWSE_WATCH_FILE, u"Browse...", 345, 186, 42, 14},
    {ControlKind::CheckBox, IDC_TEST_LABEL_ONLY,
     u"Test length, doubles and start/any/end words on the label only", 7, 210, 287, 12},
    {ControlKind::CheckBox, IDC_VALID_HOST_NAMES, u"Valid host names only", 298, 210, 96, 12},
    {ControlKind::CheckBox, IDC_IMPORT_URLS,
     u"Import URLs as their host names (http://shop.com/a gives shop.com)", 7, 224, 287, 12},
    {ControlKind::Label, IDC_STATIC_IMPORT_COLUMN, u"CSV column", 298, 226, 50, 10},
    {ControlKind::Edit, IDC_IMPORT_COLUMN, u"", 352, 223, 42, 13},
    {ControlKind::Label, IDC_STATIC_REJECT_LIST,
     u"Ignore domains listed in this file (reject list)", 7, 240, 387, 10},
    {ControlKind::Edit, IDC_REJECT_LIST, u"", 7, 251, 341, 13},
    {ControlKind::PushButton, IDC_BROWSE_REJECT_LIST, u"Browse...", 352, 250, 42, 14},
    {ControlKind::Label, IDC_STATIC_KEEP_LIST, u"Keep only domains listed in this file (keep list)",
     7, 268, 387, 10},
    {ControlKind::Edit, IDC_KEEP_LIST, u"", 7, 279, 341, 13},
    {ControlKind::PushButton, IDC_BROWSE_KEEP_LIST, u"Browse...", 352, 278, 42, 14},
    {ControlKind::Label, IDC_STATIC_DICTIONARY_WORDS,
     u"Keep only domains whose label is at most this many dictionary words (0: no test)", 7, 298,
     341, 10},
    {ControlKind::Edit, IDC_DICTIONARY_WORDS, u"", 352, 296, 42, 13},
    {ControlKind::Label, IDC_STATIC_DICTIONARY,
     u"Dictionary, one word a line (empty: the system's English word list)", 7, 314, 387, 10},
    {ControlKind::Edit, IDC_DICTIONARY, u"", 7, 325, 341, 13},
    {ControlKind::PushButton, IDC_BROWSE_DICTIONARY, u"Browse...", 352, 324, 42, 14},
    {ControlKind::DefPushButton, ID_CANCEL, u"OK", 344, 345, 50, 14},
};

constexpr DialogFrame kFrame = {IDD_MORE_FILTERS, u"More Filters", kTemplate, 401, 366};

// The items of the two choices, in the order of their stored values.
constexpr const char16_t* kIdnForms[] = {
    u"Leave them as they are",
    u"Convert them to ASCII (xn--...)",
    u"Convert them to Unicode",
};
// The lookalikes filter's two ways, in the order of their stored values 1 and 2.
constexpr const char16_t* kLookalikeModes[] = {
    u"Keep only them",
    u"Ignore them",
};
constexpr const char16_t* kStripModes[] = {
    u"Everything from the first full stop",
    u"The whole public suffix (eg: .co.uk)",
};

// The exclude words, edited as a word filter of Filter Setup is.
const WordGroup kExcludeGroup = {
    IDC_EXCLUDE_FILTER,       IDC_EXCLUDE_LIST,           IDC_ADD_EXCLUDE_WORDS,
    IDC_DELETE_EXCLUDE_WORDS, &WordLists::m_excludeWords, settings::kSectionExcludeWordList.data()};
// The watch words likewise; the check box turns the lookalikes filter on.
const WordGroup kWatchGroup = {IDC_LOOKALIKE_FILTER,     IDC_WATCH_LIST,
                               IDC_ADD_WATCH_WORDS,      IDC_DELETE_WATCH_WORDS,
                               &WordLists::m_watchWords, settings::kSectionWatchWordList.data()};

// A count field shows digits only; a field left empty keeps the value it showed.
int32_t GetCount(const QLineEdit& edit, int32_t shown) {
    const std::string text = edit.text().toStdString();
    return text.empty() ? shown : DecimalValue(text);
}

// A stored value the choice has no item for shows no item; closing then
// writes it back as it was.
void SetChoice(QComboBox& box, int32_t value) {
    box.setCurrentIndex(value >= 0 && value < box.count() ? value : -1);
}
int32_t GetChoice(const QComboBox& box, int32_t shown) {
    return box.currentIndex() >= 0 ? box.currentIndex() : shown;
}

}  // namespace

CMoreFiltersDlg::CMoreFiltersDlg(WordLists& words, ProfileStore& store,
                                 std::filesystem::path wordListsFile, QWidget* parent)
    : CFixedDialog(parent, Ending::AlwaysClosed),
      m_words(words),
      m_store(store),
      m_wordListsFile(std::move(wordListsFile)),
      m_settings(FilterSettings::Load(store)) {
    CreateControls();
    OnInitDialog();
}

void CMoreFiltersDlg::CreateControls() {
    BuildFrame(kFrame);

    PrepareWordGroupList(*this, kExcludeGroup, [this](int row, int column, std::string& cell) {
        OnGetDispInfo(row, column, cell);
    });
    PrepareWordGroupList(*this, kWatchGroup, [this](int row, int column, std::string& cell) {
        GetWordGroupText(kWatchGroup, m_words, row, column, cell);
    });

    m_pExcludeFilter = Control<QCheckBox>(IDC_EXCLUDE_FILTER);
    m_pExtensionFilter = Control<QLineEdit>(IDC_EXTENSION_FILTER);
    m_pPattern = Control<QLineEdit>(IDC_PATTERN);
    m_pMatchExpression = Control<QLineEdit>(IDC_MATCH_EXPRESSION);
    m_pRejectExpression = Control<QLineEdit>(IDC_REJECT_EXPRESSION);
    m_pIdnForm = Control<QComboBox>(IDC_IDN_FORM);
    m_pStripTldMode = Control<QComboBox>(IDC_STRIP_TLD_MODE);
    m_pTestLabelOnly = Control<QCheckBox>(IDC_TEST_LABEL_ONLY);
    m_pImportUrls = Control<QCheckBox>(IDC_IMPORT_URLS);
    m_pValidHostNames = Control<QCheckBox>(IDC_VALID_HOST_NAMES);
    m_pImportColumn = Control<QLineEdit>(IDC_IMPORT_COLUMN);
    m_pImportColumn->setToolTip(
        QStringLiteral("Import only this column of CSV and TSV files: its number (1 the first) or "
                       "the name in its header row; empty: every cell is a name"));
    m_pRejectList = Control<QLineEdit>(IDC_REJECT_LIST);
    m_pKeepList = Control<QLineEdit>(IDC_KEEP_LIST);
    m_pWatchFile = Control<QLineEdit>(IDC_WATCH_FILE);
    m_pLookalikeFilter = Control<QCheckBox>(IDC_LOOKALIKE_FILTER);
    m_pLookalikeMode = Control<QComboBox>(IDC_LOOKALIKE_MODE);
    m_pLookalikeDistance = Control<QSpinBox>(IDC_LOOKALIKE_DISTANCE);
    // Below 0, the lowest value: no one distance, each word's length decides.
    m_pLookalikeDistance->setRange(kShownByLength, kMaxEditDistance);
    m_pLookalikeDistance->setSpecialValueText(QStringLiteral("by length"));
    m_pLookalikeDistance->setToolTip(
        QStringLiteral("The edits that still make a lookalike, 0 to 3, for every watch word "
                       "without a distance of its own; by length: none below 5 characters, 1 up "
                       "to 8, 2 beyond"));
    m_pDictionaryWords = Control<QLineEdit>(IDC_DICTIONARY_WORDS);
    m_pDictionary = Control<QLineEdit>(IDC_DICTIONARY);
    m_pDictionaryWords->setValidator(new QRegularExpressionValidator(
        QRegularExpression(QStringLiteral("[0-9]*")), m_pDictionaryWords));
    for (const char16_t* text : kLookalikeModes)
        m_pLookalikeMode->addItem(CDialogBuilder::Text(text));
    for (const char16_t* text : kIdnForms)
        m_pIdnForm->addItem(CDialogBuilder::Text(text));
    for (const char16_t* text : kStripModes)
        m_pStripTldMode->addItem(CDialogBuilder::Text(text));
}

void CMoreFiltersDlg::OnInitDialog() {
    LoadSettings();

    SetupWordGroupList(*this, kExcludeGroup, m_store);
    SetupWordGroupList(*this, kWatchGroup, m_store);

    // The file, when it can be read, is what the next run will use; without
    // it the list shows what is in memory.
    LoadWordListsFile(*this, m_wordListsFile, m_words);

    UpdateWordGroupRowCount(*this, kExcludeGroup, m_words);
    EnableWordGroup(*this, kExcludeGroup);
    UpdateWordGroupRowCount(*this, kWatchGroup, m_words);
    EnableWatchGroup();
}

void CMoreFiltersDlg::EnableWatchGroup() {
    EnableWordGroup(*this, kWatchGroup);
    const bool on = m_pLookalikeFilter->isChecked();
    m_pLookalikeMode->setEnabled(on);
    m_pLookalikeDistance->setEnabled(on);
    m_pWatchFile->setEnabled(on);
    Control<QWidget>(IDC_BROWSE_WATCH_FILE)->setEnabled(on);
}

CStyledListCtrl& CMoreFiltersDlg::ExcludeList() const {
    return WordGroupList(*this, kExcludeGroup);
}

CStyledListCtrl& CMoreFiltersDlg::WatchList() const {
    return WordGroupList(*this, kWatchGroup);
}

// ---------------------------------------------------------------- values

void CMoreFiltersDlg::LoadSettings() {
    m_pExcludeFilter->setChecked(m_settings.m_bExcludeFilter);
    SetEditBytes(*m_pExtensionFilter, m_settings.m_strExtensionFilter);
    SetEditBytes(*m_pPattern, m_settings.m_strPattern);
    SetEditBytes(*m_pMatchExpression, m_settings.m_strMatchExpression);
    SetEditBytes(*m_pRejectExpression, m_settings.m_strRejectExpression);
    SetChoice(*m_pIdnForm, m_settings.m_nIdnForm);
    SetChoice(*m_pStripTldMode, m_settings.m_nStripTldMode);
    m_pTestLabelOnly->setChecked(m_settings.m_bTestLabelOnly);
    m_pImportUrls->setChecked(m_settings.m_bImportUrls);
    m_pValidHostNames->setChecked(m_settings.m_bValidHostNames);
    m_pImportColumn->setText(QString::fromStdString(m_settings.m_strImportColumn));
    m_pRejectList->setText(QString::fromStdString(m_settings.m_strRejectList));
    m_pKeepList->setText(QString::fromStdString(m_settings.m_strKeepList));
    m_pWatchFile->setText(QString::fromStdString(m_settings.m_strWatchList));
    m_pLookalikeFilter->setChecked(m_settings.m_nLookalikes != kLookalikesOff);
    // Off shows the first way, which checking the box then takes.
    SetChoice(*m_pLookalikeMode,
              m_settings.m_nLookalikes == kLookalikesOff ? 0 : m_settings.m_nLookalikes - 1);
    // A value beyond the box's range (edited by hand) shows at the nearest
    // end, and stays as it was unless the box is changed.
    m_nShownDistance = m_settings.m_bLookalikeDistanceSet
                           ? std::clamp(m_settings.m_nLookalikeDistance, 0, kMaxEditDistance)
                           : kShownByLength;
    m_pLookalikeDistance->setValue(m_nShownDistance);
    m_pDictionaryWords->setText(QString::number(std::max(m_settings.m_nDictionaryWords, 0)));
    m_pDictionary->setText(QString::fromStdString(m_settings.m_strDictionary));
}

void CMoreFiltersDlg::SaveSettings() {
    // Texts as typed, without validation: Go checks the expressions before a
    // run starts, and says what is wrong.
    m_settings.m_bExcludeFilter = m_pExcludeFilter->isChecked();
    m_settings.m_strExtensionFilter =
        GetEditBytes(*m_pExtensionFilter, m_settings.m_strExtensionFilter);
    m_settings.m_strPattern = GetEditBytes(*m_pPattern, m_settings.m_strPattern);
    m_settings.m_strMatchExpression =
        GetEditBytes(*m_pMatchExpression, m_settings.m_strMatchExpression);
    m_settings.m_strRejectExpression =
        GetEditBytes(*m_pRejectExpression, m_settings.m_strRejectExpression);
    m_settings.m_nIdnForm = GetChoice(*m_pIdnForm, m_settings.m_nIdnForm);
    m_settings.m_nStripTldMode = GetChoice(*m_pStripTldMode, m_settings.m_nStripTldMode);
    m_settings.m_bTestLabelOnly = m_pTestLabelOnly->isChecked();
    m_settings.m_bImportUrls = m_pImportUrls->isChecked();
    m_settings.m_bValidHostNames = m_pValidHostNames->isChecked();
    m_settings.m_strImportColumn = m_pImportColumn->text().trimmed().toStdString();
    // File names, kept as UTF-8 as every path of the settings is; the blanks
    // around a pasted name are not part of it.
    m_settings.m_strRejectList = m_pRejectList->text().trimmed().toStdString();
    m_settings.m_strKeepList = m_pKeepList->text().trimmed().toStdString();
    m_settings.m_strWatchList = m_pWatchFile->text().trimmed().toStdString();
    m_settings.m_strDictionary = m_pDictionary->text().trimmed().toStdString();
    // A way the choice has no item for (a hand-edited value) stays as it was
    // while the box stays checked.
    if (!m_pLookalikeFilter->isChecked())
        m_settings.m_nLookalikes = kLookalikesOff;
    else if (m_pLookalikeMode->currentIndex() >= 0)
        m_settings.m_nLookalikes = m_pLookalikeMode->currentIndex() + 1;
    m_pLookalikeDistance->interpretText();  // a number typed but not yet taken
    if (const int shown = m_pLookalikeDistance->value(); shown != m_nShownDistance) {
        m_settings.m_bLookalikeDistanceSet = shown != kShownByLength;
        m_settings.m_nLookalikeDistance =
            shown != kShownByLength ? shown : settings::kLookalikeDistance.intDefault;
    }
    m_settings.m_nDictionaryWords = GetCount(*m_pDictionaryWords, m_settings.m_nDictionaryWords);
}

// ---------------------------------------------------------------- dispatch

bool CMoreFiltersDlg::OnCommand(int nID) {
    switch (nID) {
        case ID_CANCEL:
            CloseDialog();
            return true;
        case IDC_EXCLUDE_FILTER:
            OnExcludeCheck();
            return true;
        case IDC_ADD_EXCLUDE_WORDS:
            OnAddWords();
            return true;
        case IDC_DELETE_EXCLUDE_WORDS:
            OnDeleteWords();
            return true;
        case IDC_BROWSE_REJECT_LIST:
            OnBrowseList(*m_pRejectList, QStringLiteral("Reject List"));
            return true;
        case IDC_BROWSE_KEEP_LIST:
            OnBrowseList(*m_pKeepList, QStringLiteral("Keep List"));
            return true;
        case IDC_BROWSE_WATCH_FILE:
            OnBrowseList(*m_pWatchFile, QStringLiteral("Watch List"));
            return true;
        case IDC_LOOKALIKE_FILTER:
            SaveSettings();
            EnableWatchGroup();
            return true;
        case IDC_ADD_WATCH_WORDS:
            AddWordGroupWords(*this, kWatchGroup, m_words, m_store);
            return true;
        case IDC_DELETE_WATCH_WORDS:
            DeleteWordGroupWords(*this, kWatchGroup, m_words);
            return true;
        case IDC_BROWSE_DICTIONARY:
            OnBrowseList(*m_pDictionary, QStringLiteral("Dictionary"));
            return true;
        default:
            return false;
    }
}

void CMoreFiltersDlg::OnExcludeCheck() {
    SaveSettings();
    // Clearing the box keeps the words; the run merely does not use them.
    EnableWordGroup(*this, kExcludeGroup);
}

void CMoreFiltersDlg::OnAddWords() {
    AddWordGroupWords(*this, kExcludeGroup, m_words, m_store);
}

void CMoreFiltersDlg::OnDeleteWords() {
    DeleteWordGroupWords(*this, kExcludeGroup, m_words);
}

void CMoreFiltersDlg::OnBrowseList(QLineEdit& edit, const QString& title) {
    // The chooser of Import Names..., which offers gzipped text and zone
    // files as well: a list is read as an import is.
    QString path;
    if (PromptOpenTextFile(m_store, path, title, this))
        edit.setText(path);
}

void CMoreFiltersDlg::OnGetDispInfo(int row, int column, std::string& text) const {
    GetWordGroupText(kExcludeGroup, m_words, row, column, text);
}

// ---------------------------------------------------------------- closing

void CMoreFiltersDlg::OnClosing() {
    SaveSettings();
    m_settings.SaveMoreFilters(m_store);
    SaveWordListsFile(*this, m_wordListsFile, m_words);
}

}  // namespace velkarn
