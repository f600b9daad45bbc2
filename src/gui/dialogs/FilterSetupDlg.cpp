#include "gui/dialogs/FilterSetupDlg.h"

#include <QCheckBox>
#include <QLabel>
#include <QLineEdit>
#include <QRegularExpression>
#include <QRegularExpressionValidator>
#include <algorithm>
#include <initializer_list>

#include "core/storage/ProfileStore.h"
#include "core/storage/Settings.h"
#include "gui/DialogBuilder.h"
#include "gui/dialogs/EditBytes.h"
#include "gui/listctrl/StyledListCtrl.h"

namespace velkarn {

namespace {

using namespace res;

// Dialog template 130: 269 by 225 dialog units. Controls in template order,
// which is also the tab order.
constexpr ControlTemplate kTemplate[] = {
    {ControlKind::Label, IDC_STATIC_IGNORE_CHARS,
     u"Ignore domains that contain any of the following characters", 7, 7, 121, 16},
    {ControlKind::Edit, IDC_IGNORE_CHARS, u"", 7, 25, 121, 13},
    {ControlKind::Label, IDC_STATIC_BETWEEN, u"Accept only domains that are between", 141, 7, 121,
     16},
    {ControlKind::Edit, IDC_MIN_CHARS, u"", 141, 25, 24, 13},
    // A label without a buddy shows its text as it is: one ampersand.
    {ControlKind::Label, IDC_STATIC_AND, u"&", 168, 25, 8, 13},
    {ControlKind::Edit, IDC_MAX_CHARS, u"", 178, 25, 24, 13},
    {ControlKind::Label, IDC_STATIC_CHARS_LONG, u"characters long", 206, 25, 56, 13},
    {ControlKind::CheckBox, IDC_IGNORE_DOUBLE_CHAR,
     u"Ignore names with repeated characters (eg: aaweb.com, zzsleep.com)", 7, 44, 257, 12},
    {ControlKind::GroupBox, IDC_STATIC_WORDS_GROUP, u"Extract domains that contain specific words",
     7, 60, 255, 124},
    {ControlKind::CheckBox, IDC_START_FILTER, u"At the start", 14, 72, 75, 12},
    {ControlKind::ListView, IDC_START_LIST, u"", 14, 86, 75, 74},
    {ControlKind::CheckBox, IDC_ANY_FILTER, u"Any where", 97, 72, 75, 12},
    {ControlKind::ListView, IDC_ANY_LIST, u"", 97, 86, 75, 74},
    {ControlKind::CheckBox, IDC_END_FILTER, u"At the end", 180, 72, 75, 12},
    {ControlKind::ListView, IDC_END_LIST, u"", 180, 86, 75, 74},
    {ControlKind::PushButton, IDC_ADD_START_WORDS, u"Add...", 14, 164, 36, 14},
    {ControlKind::PushButton, IDC_DELETE_START_WORDS, u"Delete", 53, 164, 36, 14},
    {ControlKind::PushButton, IDC_ADD_ANY_WORDS, u"Add...", 97, 164, 36, 14},
    {ControlKind::PushButton, IDC_DELETE_ANY_WORDS, u"Delete", 136, 164, 36, 14},
    {ControlKind::PushButton, IDC_ADD_END_WORDS, u"Add...", 180, 164, 36, 14},
    {ControlKind::PushButton, IDC_DELETE_END_WORDS, u"Delete", 219, 164, 36, 14},
    {ControlKind::Label, IDC_STATIC_HINT,
     u"You can select multiple entries in a list using the shift (or ctrl key) along with mouse "
     u"click.  Pressing 'Delete' will remove the selected entries.",
     7, 189, 199, 29},
    {ControlKind::DefPushButton, ID_CANCEL, u"OK", 212, 204, 50, 14},
    {ControlKind::EtchedVLine, IDC_STATIC_VLINE, u"", 134, 7, 1, 31},
};

constexpr DialogFrame kFrame = {IDD_FILTER_SETUP, u"Filter Setup", kTemplate, 269, 225};

// A length field shows digits only. A stored length that is not written in
// digits (from an older program or a hand-edited file) is shown as the number
// the run reads it as, so that the field can still be edited key by key.
std::string LengthFieldText(const std::string& stored) {
    const bool digits =
        std::all_of(stored.begin(), stored.end(), [](char c) { return c >= '0' && c <= '9'; });
    return digits ? stored : std::to_string(std::max(DecimalValue(stored), 0));
}

}  // namespace

const std::array<CFilterSetupDlg::WordGroup, 3> CFilterSetupDlg::kGroups = {{
    {IDC_START_FILTER, IDC_START_LIST, IDC_ADD_START_WORDS, IDC_DELETE_START_WORDS,
     &WordLists::m_startWords, settings::kSectionStartWordList.data()},
    {IDC_ANY_FILTER, IDC_ANY_LIST, IDC_ADD_ANY_WORDS, IDC_DELETE_ANY_WORDS, &WordLists::m_anyWords,
     settings::kSectionAnyWordList.data()},
    {IDC_END_FILTER, IDC_END_LIST, IDC_ADD_END_WORDS, IDC_DELETE_END_WORDS, &WordLists::m_endWords,
     settings::kSectionEndWordList.data()},
}};

namespace {
const CFilterSetupDlg::WordGroup& StartGroup() {
    return CFilterSetupDlg::kGroups[0];
}
const CFilterSetupDlg::WordGroup& AnyGroup() {
    return CFilterSetupDlg::kGroups[1];
}
const CFilterSetupDlg::WordGroup& EndGroup() {
    return CFilterSetupDlg::kGroups[2];
}
}  // namespace

CFilterSetupDlg::CFilterSetupDlg(WordLists& words, ProfileStore& store,
                                 std::filesystem::path wordListsFile, QWidget* parent)
    : CFixedDialog(parent, Ending::AlwaysClosed),
      m_words(words),
      m_store(store),
      m_wordListsFile(std::move(wordListsFile)),
      m_settings(FilterSettings::Load(store)) {
    CreateControls();
    OnInitDialog();
}

void CFilterSetupDlg::CreateControls() {
    BuildFrame(kFrame);
    // Static texts break into lines at word boundaries, as far as their box allows.
    for (ResourceId id : {IDC_STATIC_IGNORE_CHARS, IDC_STATIC_BETWEEN, IDC_STATIC_HINT})
        Control<QLabel>(id)->setWordWrap(true);
    Control<QLabel>(IDC_STATIC_AND)->setTextFormat(Qt::PlainText);

    for (const WordGroup& group : kGroups) {
        const int nID = group.list;
        PrepareWordGroupList(*this, group, [this, nID](int row, int column, std::string& cell) {
            OnGetDispInfo(nID, row, column, cell);
        });
    }

    m_pIgnoreChars = Control<QLineEdit>(IDC_IGNORE_CHARS);
    m_pMaxChars = Control<QLineEdit>(IDC_MAX_CHARS);
    m_pMinChars = Control<QLineEdit>(IDC_MIN_CHARS);
    // A letter or sign in a length was read as 0 without a word; the fields
    // refuse them as they are typed or pasted.
    for (QLineEdit* edit : {m_pMaxChars, m_pMinChars})
        edit->setValidator(
            new QRegularExpressionValidator(QRegularExpression(QStringLiteral("[0-9]*")), edit));
    m_pIgnoreDoubleChar = Control<QCheckBox>(IDC_IGNORE_DOUBLE_CHAR);
    m_pStartFilter = Control<QCheckBox>(IDC_START_FILTER);
    m_pEndFilter = Control<QCheckBox>(IDC_END_FILTER);
    m_pAnyFilter = Control<QCheckBox>(IDC_ANY_FILTER);
}

void CFilterSetupDlg::OnInitDialog() {
    LoadSettings();
    ShowLengthCounting();

    // Start, end, any: the order of the word lists file.
    for (const WordGroup* group : {&StartGroup(), &EndGroup(), &AnyGroup()})
        SetupWordGroupList(*this, *group, m_store);

    // The file, when it can be read, is what the next run will use; without
    // it the lists show what is in memory.
    LoadWordListsFile(*this, m_wordListsFile, m_words);

    for (const WordGroup* group : {&StartGroup(), &AnyGroup(), &EndGroup()})
        UpdateWordGroupRowCount(*this, *group, m_words);
    for (const WordGroup* group : {&AnyGroup(), &EndGroup(), &StartGroup()})
        EnableWordGroup(*this, *group);
}

void CFilterSetupDlg::ShowLengthCounting() {
    // The bounds count the extension too (example.com is 11 long) unless More
    // Filters tests the label alone: said under the boxes, on a second line
    // that the row has room for above the next control.
    const bool labelOnly = settings::ReadInt(m_store, settings::kTestLabelOnly) != 0;
    auto* label = Control<QLabel>(IDC_STATIC_CHARS_LONG);
    label->setText(labelOnly ? QStringLiteral("characters long\n(the label only)")
                             : QStringLiteral("characters long\n(with extension)"));
    label->setAlignment(Qt::AlignLeft | Qt::AlignTop);
    const DialogUnits du(font());
    label->setGeometry(du.ToPixels(206, 25, 60, 18));
    const QString tip = labelOnly ? QStringLiteral(
                                        "The lengths count the label only, without the "
                                        "extension (More Filters: Test ... on the label only).")
                                  : QStringLiteral(
                                        "The lengths count the whole name, extension "
                                        "included: example.com is 11 characters long.");
    for (QWidget* w : std::initializer_list<QWidget*>{m_pMinChars, m_pMaxChars, label})
        w->setToolTip(tip);
}

CStyledListCtrl& CFilterSetupDlg::List(const WordGroup& group) const {
    return WordGroupList(*this, group);
}

// ---------------------------------------------------------------- values

void CFilterSetupDlg::LoadSettings() {
    SetEditBytes(*m_pIgnoreChars, m_settings.m_strIgnoreChars);
    m_settings.m_strMaxChars = LengthFieldText(m_settings.m_strMaxChars);
    m_settings.m_strMinChars = LengthFieldText(m_settings.m_strMinChars);
    SetEditBytes(*m_pMaxChars, m_settings.m_strMaxChars);
    SetEditBytes(*m_pMinChars, m_settings.m_strMinChars);
    m_pIgnoreDoubleChar->setChecked(m_settings.m_bIgnoreDoubleChar);
    m_pStartFilter->setChecked(m_settings.m_bStartFilter);
    m_pEndFilter->setChecked(m_settings.m_bEndFilter);
    m_pAnyFilter->setChecked(m_settings.m_bAnyFilter);
}

void CFilterSetupDlg::SaveSettings() {
    // Texts as typed; the lengths hold digits only, and Go refuses bounds
    // that no name can meet.
    m_settings.m_strIgnoreChars = GetEditBytes(*m_pIgnoreChars, m_settings.m_strIgnoreChars);
    m_settings.m_strMaxChars = GetEditBytes(*m_pMaxChars, m_settings.m_strMaxChars);
    m_settings.m_strMinChars = GetEditBytes(*m_pMinChars, m_settings.m_strMinChars);
    m_settings.m_bIgnoreDoubleChar = m_pIgnoreDoubleChar->isChecked();
    m_settings.m_bStartFilter = m_pStartFilter->isChecked();
    m_settings.m_bEndFilter = m_pEndFilter->isChecked();
    m_settings.m_bAnyFilter = m_pAnyFilter->isChecked();
}

// ---------------------------------------------------------------- dispatch

bool CFilterSetupDlg::OnCommand(int nID) {
    if (nID == ID_CANCEL) {
        CloseDialog();
        return true;
    }
    for (const WordGroup& group : kGroups) {
        if (nID == group.check) {
            OnFilterCheck(group);
            return true;
        }
        if (nID == group.add) {
            OnAddWords(group);
            return true;
        }
        if (nID == group.del) {
            OnDeleteWords(group);
            return true;
        }
    }
    return false;
}

void CFilterSetupDlg::OnFilterCheck(const WordGroup& group) {
    SaveSettings();
    // Clearing a box keeps its words; the run merely does not use them.
    EnableWordGroup(*this, group);
}

void CFilterSetupDlg::OnAddWords(const WordGroup& group) {
    AddWordGroupWords(*this, group, m_words, m_store);
}

void CFilterSetupDlg::OnDeleteWords(const WordGroup& group) {
    DeleteWordGroupWords(*this, group, m_words);
}

void CFilterSetupDlg::OnGetDispInfo(int nCtrlId, int row, int column, std::string& text) const {
    text.clear();
    for (const WordGroup& group : kGroups)
        if (nCtrlId == group.list)
            GetWordGroupText(group, m_words, row, column, text);
}

// ---------------------------------------------------------------- closing

void CFilterSetupDlg::OnClosing() {
    SaveSettings();
    m_settings.SaveFilterSetup(m_store);
    SaveWordListsFile(*this, m_wordListsFile, m_words);
}

}  // namespace velkarn
