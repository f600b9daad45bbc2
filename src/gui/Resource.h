#pragma once

// Numeric identifiers of the dialogs and their controls. Each control's object
// name is its identifier's name (IDC_ENTRY_TEXT for 1011 of the text entry
// dialog), so tests and readers find it with findChild.

namespace velkarn::res {

// Standard command identifiers shared by every dialog.
inline constexpr int IDOK = 1;
inline constexpr int IDCANCEL = 2;

// Text entry dialog.
inline constexpr int IDD_TEXT_ENTRY = 129;
inline constexpr int IDC_ENTRY_PROMPT = 1026;  // group box whose title is the prompt
inline constexpr int IDC_ENTRY_TEXT = 1011;

// Progress dialog.
inline constexpr int IDD_PROGRESS = 278;
inline constexpr int IDC_PROGDLG_PROGRESS = 121;
inline constexpr int IDC_PROGDLG_PERCENT = 122;
inline constexpr int IDC_PROGDLG_STATUS = 123;

}  // namespace velkarn::res
