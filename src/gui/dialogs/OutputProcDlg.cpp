/*
 * Lets the user edit the output processing settings in a fixed dialog and writes them to the
 * profile store when it closes. A copy of the settings in m_settings stands between the two: the
 * constructor fills it from the store, LoadSettings puts it into the controls and SaveSettings
 * reads the controls back into it. Checking or clearing one of the two add boxes refreshes that
 * copy and enables or greys the fields that depend on it. The store itself is written in OnClosing
 * alone, so until then a change lives only in the controls and the copy.
 */
#include "gui/dialogs/OutputProcDlg.h"

#include <QCheckBox>
#include <QKeyEvent>
#include <QLineEdit>
#include <QPushButton>

#include "gui/DialogBuilder.h"
#include "gui/Resource.h"
#include "gui/dialogs/EditBytes.h"

namespace velkarn {

namespace {

using namespace res;

// Dialog template 132: 258 by 162 dialog units. Controls in template order,
// which is also the tab order.

constexpr ControlTemplate kTemplate[] = {
    {ControlKind::GroupBox, IDC_STATIC_PROC_GROUP, u"", 7, 7, 244, 124},
    {ControlKind::CheckBox, IDC_QUALIFY_NAMES,
     u"Convert to qualified top level domain names before filtering", 14, 19, 230, 12},
    {ControlKind::CheckBox, IDC_STRIP_TLD,
     u"Strip domain extensions before transferring to output list", 14, 37, 230, 12},
    {ControlKind::CheckBox, IDC_ADD_AT_START, u"Add ", 14, 60, 32, 13},
    {ControlKind::Edit, IDC_START_WORD, u"", 47, 60, 48, 13},
    {ControlKind::Label, IDC_STATIC_START_WORD, u"to the start of every output domain name", 99, 60,
     146, 13},
    {ControlKind::CheckBox, IDC_ADD_AT_END, u"Add ", 14, 84, 32, 13},
    {ControlKind::Edit, IDC_END_WORD, u"", 47, 84, 48, 13},
    {ControlKind::Label, IDC_STATIC_END_WORD, u"to the end of every output domain name", 99, 84,
     146, 13},
    {ControlKind::CheckBox, IDC_APPEND_FULL_DOMAIN,
     u"but only if there is already no domain extension", 47, 103, 198, 12},
    {ControlKind::CheckBox, IDC_QUALIFY_START_ONLY, u"Qualify only at the start, and drop the path",
     14, 116, 230, 12},
    {ControlKind::PushButton, ID_CANCEL, u"Close", 201, 141, 50, 14},
};

constexpr DialogFrame kFrame = {IDD_OUTPUT_PROC, u"Output Processing", kTemplate, 258, 162};

}  // namespace

COutputProcDlg::COutputProcDlg(ProfileStore& store, QWidget* parent)
    : CFixedDialog(parent, Ending::AlwaysClosed),
      m_store(store),
      m_settings(FilterSettings::Load(store)) {
    // The order matters: CreateControls sets the control pointers that OnInitDialog goes through.
    CreateControls();
    OnInitDialog();
}

void COutputProcDlg::CreateControls() {
    // The frame has to be built first, since the lookups below find the controls by the ids of its
    // template.
    BuildFrame(kFrame);

    // The dialog has no default button: "Close" must not become one by
    // taking the focus either. Enter is handled in keyPressEvent.
    Control<QPushButton>(ID_CANCEL)->setAutoDefault(false);

    m_pAddAtEnd = Control<QCheckBox>(IDC_ADD_AT_END);
    m_pAddAtStart = Control<QCheckBox>(IDC_ADD_AT_START);
    m_pQualifyNames = Control<QCheckBox>(IDC_QUALIFY_NAMES);
    m_pQualifyStartOnly = Control<QCheckBox>(IDC_QUALIFY_START_ONLY);
    m_pEndWord = Control<QLineEdit>(IDC_END_WORD);
    m_pStartWord = Control<QLineEdit>(IDC_START_WORD);
    m_pStripTld = Control<QCheckBox>(IDC_STRIP_TLD);
    m_pAppendFullDomain = Control<QCheckBox>(IDC_APPEND_FULL_DOMAIN);
}

void COutputProcDlg::OnInitDialog() {
    // Both rules read the check boxes, so the stored values must be in them first; otherwise the
    // fields would follow the boxes' initial state.
    LoadSettings();
    ApplyEndRule();
    ApplyStartRule();
}

// A disabled control keeps its value, and closing writes it as it is.
void COutputProcDlg::ApplyStartRule() {
    m_pStartWord->setEnabled(m_pAddAtStart->isChecked());
}

void COutputProcDlg::ApplyEndRule() {
    // Two controls hang on this box, the word and the choice about an existing extension, while
    // the start box governs its word alone.
    const bool enabled = m_pAddAtEnd->isChecked();
    m_pAppendFullDomain->setEnabled(enabled);
    m_pEndWord->setEnabled(enabled);
}

// ---------------------------------------------------------------- values

void COutputProcDlg::LoadSettings() {
    m_pAddAtEnd->setChecked(m_settings.m_bAddAtEnd);
    m_pAddAtStart->setChecked(m_settings.m_bAddAtStart);
    m_pQualifyNames->setChecked(m_settings.m_bQualifyNames);
    m_pQualifyStartOnly->setChecked(m_settings.m_bQualifyStartOnly);
    SetEditBytes(*m_pEndWord, m_settings.m_strEndWord);
    SetEditBytes(*m_pStartWord, m_settings.m_strStartWord);
    m_pStripTld->setChecked(m_settings.m_bStripTld);
    m_pAppendFullDomain->setChecked(m_settings.m_bAppendFullDomain);
}

void COutputProcDlg::SaveSettings() {
    // The words as typed, capitals included.
    m_settings.m_bAddAtEnd = m_pAddAtEnd->isChecked();
    m_settings.m_bAddAtStart = m_pAddAtStart->isChecked();
    m_settings.m_bQualifyNames = m_pQualifyNames->isChecked();
    m_settings.m_bQualifyStartOnly = m_pQualifyStartOnly->isChecked();
    m_settings.m_strEndWord = GetEditBytes(*m_pEndWord, m_settings.m_strEndWord);
    m_settings.m_strStartWord = GetEditBytes(*m_pStartWord, m_settings.m_strStartWord);
    m_settings.m_bStripTld = m_pStripTld->isChecked();
    m_settings.m_bAppendFullDomain = m_pAppendFullDomain->isChecked();
}

// ---------------------------------------------------------------- dispatch

bool COutputProcDlg::OnCommand(int nID) {
    // The remaining check boxes have no case because nothing else in the dialog depends on them;
    // SaveSettings picks up their state later.
    switch (nID) {
        case IDC_ADD_AT_START:
            OnAddAtStart();
            return true;
        case IDC_ADD_AT_END:
            OnAddAtEnd();
            return true;
        case ID_CANCEL:
            CloseDialog();
            return true;
        default:
            return false;
    }
}

void COutputProcDlg::OnAddAtStart() {
    // Takes over every control, not just this box, but only into m_settings; the store stays
    // untouched.
    SaveSettings();
    ApplyStartRule();
}

void COutputProcDlg::OnAddAtEnd() {
    SaveSettings();
    ApplyEndRule();
}

// ---------------------------------------------------------------- closing

void COutputProcDlg::OnClosing() {
    // Must come before the write: words typed since the last click on an add box are so far only
    // in the edits, and the store would get the older ones.
    SaveSettings();
    m_settings.SaveOutputProcessing(m_store);
}

void COutputProcDlg::keyPressEvent(QKeyEvent* event) {
    // The dialog has no default button. Enter in an edit or on a check box
    // closes it like "Close" and keeps what was typed: a word confirmed with
    // Enter is never silently dropped. Enter on "Close" arrives here too.
    const int key = event->key();
    // The Enter key of the numeric keypad carries KeypadModifier, which would fail the comparison
    // with NoModifier below. With the bit masked out it closes the dialog as Return does, while
    // Shift+Return keeps its Shift bit and goes on to QDialog.
    const Qt::KeyboardModifiers mods = event->modifiers() & ~Qt::KeypadModifier;
    if ((key == Qt::Key_Return || key == Qt::Key_Enter) && mods == Qt::NoModifier) {
        event->accept();
        CloseDialog();
        // Leaves here so that QDialog does not handle the same key press a second time.
        return;
    }
    QDialog::keyPressEvent(event);
}

}  // namespace velkarn
