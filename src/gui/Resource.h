#pragma once

// The numeric identifiers of the program's windows, controls, menus, commands
// and icons, each with the object name that its widget carries (the
// identifier's own name), so that code, tests and readers find a control by
// the same name.

namespace velkarn::res {

struct ResourceId {
    int id;
    const char* name;
    constexpr operator int() const { return id; }
};

#define VELKARN_RESOURCE_ID(symbol, value) inline constexpr ResourceId symbol{value, #symbol};

// Dialog templates.
VELKARN_RESOURCE_ID(IDD_MAINDLG, 102)

// Strings.
VELKARN_RESOURCE_ID(IDS_ABOUTBOX, 101)

// Icons and menus.
VELKARN_RESOURCE_ID(IDR_MAINFRAME, 128)    // the window icon (32 x 32 and 16 x 16)
VELKARN_RESOURCE_ID(IDI_TRAY, 131)         // the notification area icon (16 x 16)
VELKARN_RESOURCE_ID(IDR_EXPORT_MENU, 133)  // popup "OUTPUT"
VELKARN_RESOURCE_ID(IDR_TRAY_MENU, 140)    // also the tray icon's identifier

// The standard dialog commands. Not named IDOK / IDCANCEL: those are macros
// of the Windows headers.
VELKARN_RESOURCE_ID(ID_OK, 1)
VELKARN_RESOURCE_ID(ID_CANCEL, 2)  // the "&Close" button, Escape and the close box

// Controls of the main dialog, in template order.
VELKARN_RESOURCE_ID(IDC_ADD_NAMES, 1000)
VELKARN_RESOURCE_ID(IDC_IMPORT_NAMES, 1003)
VELKARN_RESOURCE_ID(IDC_PREV_LIST, 1011)
VELKARN_RESOURCE_ID(IDC_FILTER_SETUP, 1001)
VELKARN_RESOURCE_ID(IDC_PROCESSOR, 1010)
VELKARN_RESOURCE_ID(IDC_STATIC_INPUT_LIST, -1)
VELKARN_RESOURCE_ID(IDC_INPUT_LIST, 1008)
VELKARN_RESOURCE_ID(IDC_STATIC_OUTPUT_LIST, -1)
VELKARN_RESOURCE_ID(IDC_OUTPUT_LIST, 1009)
VELKARN_RESOURCE_ID(IDC_DELETE_INPUT, 1027)
VELKARN_RESOURCE_ID(IDC_GO, 1002)
VELKARN_RESOURCE_ID(IDC_DELETE_OUTPUT, 1028)
VELKARN_RESOURCE_ID(IDC_EXPORT_OUTPUT, 1029)
VELKARN_RESOURCE_ID(IDC_STATIC_GROUP, -1)
VELKARN_RESOURCE_ID(IDC_ABOUT, 1004)
VELKARN_RESOURCE_ID(IDC_CHECK_FOR_UPDATES, 1005)
VELKARN_RESOURCE_ID(IDC_MORE_SOFTWARE, 1006)
VELKARN_RESOURCE_ID(IDC_TRAY, 1007)
VELKARN_RESOURCE_ID(IDC_STATIC_LINE, -1)
VELKARN_RESOURCE_ID(IDC_PROGRESS, 1039)
VELKARN_RESOURCE_ID(IDC_WIPE_INPUT, 1040)
VELKARN_RESOURCE_ID(IDC_WIPE_OUTPUT, 1041)

// Commands of the system menu, the menus and the dialog itself.
VELKARN_RESOURCE_ID(IDM_ABOUTBOX, 0x0010)
VELKARN_RESOURCE_ID(ID_MINIMIZE_TO_TRAY, 32771)
VELKARN_RESOURCE_ID(ID_COPY_FULL_LIST, 32772)
VELKARN_RESOURCE_ID(ID_COPY_SELECTED, 32773)
VELKARN_RESOURCE_ID(ID_SAVE_ALL, 32774)
VELKARN_RESOURCE_ID(ID_SAVE_SELECTED, 32775)
VELKARN_RESOURCE_ID(ID_TRAY_RESTORE, 135)
VELKARN_RESOURCE_ID(ID_TRAY_EXIT, 136)

// The tray icon's callback message (the first user message number plus 10).
VELKARN_RESOURCE_ID(WM_TRAY_NOTIFY, 0x0400 + 10)

// Timers of the main dialog.
VELKARN_RESOURCE_ID(IDT_REFRESH, 1)

#undef VELKARN_RESOURCE_ID

}  // namespace velkarn::res
