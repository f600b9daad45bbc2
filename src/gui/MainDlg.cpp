#include "gui/MainDlg.h"

#include <QAction>
#include <QApplication>
#include <QContextMenuEvent>
#include <QCoreApplication>
#include <QDir>
#include <QDragEnterEvent>
#include <QDropEvent>
#include <QFileInfo>
#include <QFrame>
#include <QGroupBox>
#include <QInputDialog>
#include <QLabel>
#include <QLocale>
#include <QMenu>
#include <QMessageBox>
#include <QMimeData>
#include <QProgressBar>
#include <QPushButton>
#include <QResizeEvent>
#include <QTimerEvent>
#include <QUrl>
#include <algorithm>
#include <atomic>
#include <climits>
#include <filesystem>
#include <new>
#include <string>
#include <vector>

#include "core/branding/WebLinks.h"
#include "core/filters/FilterRules.h"
#include "core/filters/FilterSettings.h"
#include "core/input/ImportNames.h"
#include "core/input/InputFile.h"
#include "core/input/StreamImport.h"
#include "core/list/ListFiles.h"
#include "core/list/WordLists.h"
#include "core/run/FilterPipeline.h"
#include "core/run/RunPreparation.h"
#include "core/storage/Archive.h"
#include "core/storage/ProfileStore.h"
#include "core/storage/Settings.h"
#include "core/workspace/EngineState.h"
#include "gui/Branding.h"
#include "gui/DialogBuilder.h"
#include "gui/MainLayout.h"
#include "gui/MenuResources.h"
#include "gui/RecentFiles.h"
#include "gui/Resource.h"
#include "gui/WindowPlacement.h"
#include "gui/dialogs/AboutDlg.h"
#include "gui/dialogs/FilterSetupDlg.h"
#include "gui/dialogs/FindDlg.h"
#include "gui/dialogs/ImportWithProgress.h"
#include "gui/dialogs/MoreFiltersDlg.h"
#include "gui/dialogs/OutputProcDlg.h"
#include "gui/dialogs/ReferenceListsProgress.h"
#include "gui/dialogs/TextEntryDlg.h"
#include "gui/listctrl/StyledListCtrl.h"
#include "platform/MessageBox.h"
#include "platform/ProgramFolder.h"
#include "platform/SystemMemory.h"
#include "platform/widgets/Clipboard.h"
#include "platform/widgets/FileChooser.h"
#include "platform/widgets/WaitCursor.h"
#include "platform/widgets/WebLink.h"

// The icons are compiled into the library; a static library needs its
// resources registered by name.
static void InitGuiResources() {
    Q_INIT_RESOURCE(velkarn);
}

namespace velkarn {

namespace {

using namespace res;

// Icon 131: the tray icon, 16 by 16.
constexpr auto kTrayIconFile = u":/icons/tray16.png";
constexpr auto kGoText = u"&Go >>";
constexpr auto kAbortText = u"Abort!";
constexpr auto kAbortQuestion = u"Abort ?";
constexpr auto kRunFailedText =
    u"The filter run stopped early: not enough memory. The output list holds the names found "
    u"until then.";

QString Str(const char16_t* text) {
    return QString::fromUtf16(text);
}

// Dialog template 102: 312 by 241 dialog units. Controls in template order,
// which is also the tab order.
constexpr int kDialogWidth = 312;
constexpr int kDialogHeight = 241;

constexpr ControlTemplate kTemplate[] = {
    {ControlKind::PushButton, IDC_ADD_NAMES, u"&Add Names", 7, 7, 52, 14},
    {ControlKind::PushButton, IDC_IMPORT_NAMES, u"&Import Names...", 64, 7, 66, 14},
    {ControlKind::PushButton, IDC_PREV_LIST, u"&Prev List", 135, 7, 52, 14},
    {ControlKind::PushButton, IDC_FILTER_SETUP, u"&Filter Setup", 192, 7, 56, 14},
    {ControlKind::PushButton, IDC_PROCESSOR, u"Processor", 253, 7, 52, 14},
    {ControlKind::Label, IDC_STATIC_INPUT_LIST, u"Input List", 7, 31, 146, 8},
    {ControlKind::ListView, IDC_INPUT_LIST, u"", 7, 41, 146, 127},
    {ControlKind::Label, IDC_STATIC_OUTPUT_LIST, u"Output List", 159, 31, 146, 8},
    {ControlKind::ListView, IDC_OUTPUT_LIST, u"", 159, 41, 146, 127},
    {ControlKind::PushButton, IDC_DELETE_INPUT, u"&Delete Selected", 7, 172, 60, 14},
    {ControlKind::DefPushButton, IDC_GO, u"&Go >>", 99, 172, 54, 14},
    {ControlKind::PushButton, IDC_DELETE_OUTPUT, u"&Delete Selected", 159, 172, 60, 14},
    {ControlKind::PushButton, IDC_EXPORT_OUTPUT, u"Export &Output", 251, 172, 54, 14},
    {ControlKind::GroupBox, IDC_STATIC_GROUP, u"", 7, 190, 298, 29},
    {ControlKind::PushButton, IDC_ABOUT, u"&About...", 13, 199, 46, 14},
    {ControlKind::PushButton, IDC_CHECK_FOR_UPDATES, u"&Check For Updates...", 63, 199, 78, 14},
    {ControlKind::PushButton, IDC_MORE_SOFTWARE, u"&More Software...", 145, 199, 66, 14},
    {ControlKind::PushButton, IDC_TRAY, u"&Tray", 215, 199, 40, 14},
    {ControlKind::PushButton, ID_CANCEL, u"&Close", 259, 199, 40, 14},
    {ControlKind::EtchedHLine, IDC_STATIC_LINE, u"", 7, 26, 298, 1},
    {ControlKind::Progress, IDC_PROGRESS, u"", 7, 224, 298, 10},
    {ControlKind::PushButton, IDC_WIPE_INPUT, u"Wipe", 70, 172, 26, 14},
    {ControlKind::PushButton, IDC_WIPE_OUTPUT, u"Wipe", 222, 172, 26, 14},
};

const char16_t* const kPrevListQuestion =
    u"This will wipe the current input & output lists and then try to load the\r\n"
    u"lists that were present the last time the software was run.\r\n\r\n"
    u"Are you sure?";

int ClampedCount(size_t size) {
    return static_cast<int>(std::min<size_t>(size, INT_MAX));
}

}  // namespace

// m_ownTray does not exist yet while a delegating constructor's arguments are
// made, so only its address may be taken there: no reference is bound to it
// before it is built.
CMainDlg::CMainDlg(EngineState& engine, WordLists& words, ProfileStore& store, QWidget* parent)
    : CMainDlg(engine, words, store, static_cast<CSystemTray*>(nullptr), parent) {}

CMainDlg::CMainDlg(EngineState& engine, WordLists& words, ProfileStore& store, CSystemTray& tray,
                   QWidget* parent)
    : CMainDlg(engine, words, store, &tray, parent) {}

CMainDlg::CMainDlg(EngineState& engine, WordLists& words, ProfileStore& store, CSystemTray* tray,
                   QWidget* parent)
    : QDialog(parent),
      m_engine(engine),
      m_words(words),
      m_store(store),
      m_tray(tray ? *tray : m_ownTray) {
    InitGuiResources();
    m_hIcon.addFile(QStringLiteral(":/icons/app16.png"), QSize(16, 16));
    m_hIcon.addFile(QStringLiteral(":/icons/app32.png"), QSize(32, 32));
    m_hIcon.addFile(QStringLiteral(":/icons/app64.png"), QSize(64, 64));
    CreateControls();
    OnInitDialog();
}

CMainDlg::~CMainDlg() {
    OnDestroy();
}

std::filesystem::path CMainDlg::ProgramFolder() const {
    return m_programFolder ? *m_programFolder : GetProgramFolder();
}

void CMainDlg::CreateControls() {
    setObjectName(QString::fromLatin1(IDD_MAINDLG.name));
    // A frame with title bar, window menu, minimise, maximise and close box,
    // and a taskbar button of its own. The template's size is the smallest;
    // the window may grow from there, for lists of millions of names.
    setWindowFlags(Qt::Window | Qt::CustomizeWindowHint | Qt::WindowTitleHint |
                   Qt::WindowSystemMenuHint | Qt::WindowMinimizeButtonHint |
                   Qt::WindowMaximizeButtonHint | Qt::WindowCloseButtonHint);

    CDialogBuilder builder(*this, [this](int nID) { OnCommand(nID); });
    const DialogUnits du = builder.Build(kTemplate, kDialogWidth, kDialogHeight);
    m_templateSize = size();
    setMinimumSize(m_templateSize);
    setMaximumSize(QWIDGETSIZE_MAX, QWIDGETSIZE_MAX);
    // A drop on a list reaches the window: the lists take none themselves.
    setAcceptDrops(true);

    // The lists' counts, right-aligned over each list beside its label.
    auto countLabel = [this, &du](ResourceId id, const ControlTemplate& list) {
        auto* label = new QLabel(this);
        label->setObjectName(QString::fromLatin1(id.name));
        label->setAlignment(Qt::AlignRight | Qt::AlignVCenter);
        label->setGeometry(du.ToPixels(list.x, 31, list.cx, 8));
        return label;
    };
    for (const ControlTemplate& t : kTemplate) {
        if (t.id == IDC_INPUT_LIST)
            m_pInputCount = countLabel(IDC_STATIC_INPUT_COUNT, t);
        else if (t.id == IDC_OUTPUT_LIST)
            m_pOutputCount = countLabel(IDC_STATIC_OUTPUT_COUNT, t);
    }
    m_pInputCaption = findChild<QLabel*>(QString::fromLatin1(IDC_STATIC_INPUT_LIST.name));
    m_pOutputCaption = findChild<QLabel*>(QString::fromLatin1(IDC_STATIC_OUTPUT_LIST.name));

    // How each control follows a window larger than the template.
    using L = CMainLayout;
    m_pLayout = std::make_unique<CMainLayout>(m_templateSize);
    const std::pair<ResourceId, unsigned> anchors[] = {
        {IDC_FILTER_SETUP, L::kMoveX},
        {IDC_PROCESSOR, L::kMoveX},
        {IDC_STATIC_LINE, L::kGrowW},
        {IDC_STATIC_INPUT_LIST, L::kGrowHalfW},
        {IDC_INPUT_LIST, L::kGrowHalfW | L::kGrowH},
        {IDC_STATIC_OUTPUT_LIST, L::kMoveHalfX | L::kGrowRestW},
        {IDC_OUTPUT_LIST, L::kMoveHalfX | L::kGrowRestW | L::kGrowH},
        {IDC_DELETE_INPUT, L::kMoveY},
        {IDC_WIPE_INPUT, L::kMoveY},
        {IDC_GO, L::kMoveHalfX | L::kMoveY},
        {IDC_DELETE_OUTPUT, L::kMoveHalfX | L::kMoveY},
        {IDC_WIPE_OUTPUT, L::kMoveHalfX | L::kMoveY},
        {IDC_EXPORT_OUTPUT, L::kMoveX | L::kMoveY},
        {IDC_STATIC_GROUP, L::kGrowW | L::kMoveY},
        {IDC_ABOUT, L::kMoveY},
        {IDC_CHECK_FOR_UPDATES, L::kMoveY},
        {IDC_MORE_SOFTWARE, L::kMoveY},
        {IDC_TRAY, L::kMoveY},
        {ID_CANCEL, L::kMoveX | L::kMoveY},
        {IDC_PROGRESS, L::kGrowW | L::kMoveY},
    };
    for (const auto& [id, how] : anchors) {
        // Labels share their identifier (-1): each is found by its name.
        if (QWidget* w = builder.Find<QWidget>(id))
            m_pLayout->Add(w, how);
    }
    // The counts are placed after the captions (PlaceCountLabels).
    for (ResourceId id : {IDC_INPUT_LIST, IDC_OUTPUT_LIST}) {
        CStyledListCtrl* view = builder.Find<CStyledListCtrl>(id);
        view->SetShowSelectionAlways(true);
        // The output list's column headers are buttons (that do nothing).
        view->SetHeaderClickable(id == IDC_OUTPUT_LIST);
        const int nID = id;
        view->SetCellTextSource([this, nID](int row, int column, std::string& cell) {
            OnGetDispInfo(nID, row, column, cell);
        });
    }

    // The controls the window works with afterwards.
    m_pMoreSoftware = builder.Find<QPushButton>(IDC_MORE_SOFTWARE);
    m_pExportOutput = builder.Find<QPushButton>(IDC_EXPORT_OUTPUT);
    m_pProgress = builder.Find<QProgressBar>(IDC_PROGRESS);
    m_pGoButton = builder.Find<QPushButton>(IDC_GO);
    m_pOutputView = builder.Find<CStyledListCtrl>(IDC_OUTPUT_LIST);
    m_pInputView = builder.Find<CStyledListCtrl>(IDC_INPUT_LIST);
    m_pOutputView->SetRowToolTipSource([this](int row) { return OutputRowToolTip(row); });
    // Ctrl+C copies the selected names, as Copy Selected does.
    // Both in the "Export Format" of the moment.
    for (CStyledListCtrl* view : {m_pOutputView, m_pInputView}) {
        view->SetCopyColumn(1);
        view->SetExportFormatSource(
            [this] { return ExportFormatOf(settings::ReadInt(m_store, settings::kExportFormat)); });
    }

    // The window's context menu, for the commands that have no button of
    // their own. Without a parent it is no child control of the window; its
    // items belong to the window too, so that their keys work.
    m_pWindowMenu = LoadPopupMenu(IDR_WINDOW_MENU, nullptr);
    for (QAction* action : m_pWindowMenu->actions()) {
        // The submenus' items are made as they open and have no keys.
        if (action->isSeparator() || action->menu())
            continue;
        addAction(action);
        const int command = action->data().toInt();
        connect(action, &QAction::triggered, this, [this, command] { OnCommand(command); });
    }
    // The submenus are filled afresh each time they open, as files are
    // imported and presets saved meanwhile.
    if (auto* recent = m_pWindowMenu->findChild<QMenu*>(QLatin1String(IDM_RECENT_FILES.name)))
        connect(recent, &QMenu::aboutToShow, this,
                [this, recent] { FillRecentFilesMenu(*recent); });
    if (auto* presets = m_pWindowMenu->findChild<QMenu*>(QLatin1String(IDM_PRESETS.name)))
        connect(presets, &QMenu::aboutToShow, this, [this, presets] { FillPresetsMenu(*presets); });
    // The desktop's usual keys for commands that have a button: they press it
    // (Close goes through its busy check).
    const std::pair<ResourceId, QKeySequence> keys[] = {
        {ID_KEY_IMPORT, QKeySequence(Qt::CTRL | Qt::Key_O)},
        {ID_KEY_SAVE_ALL, QKeySequence(Qt::CTRL | Qt::Key_S)},
        {ID_KEY_CLOSE, QKeySequence(Qt::CTRL | Qt::Key_Q)},
    };
    for (const auto& [id, key] : keys) {
        auto* action = new QAction(this);
        action->setObjectName(QLatin1String(id.name));
        action->setShortcut(key);
        addAction(action);
        const int command = id;
        connect(action, &QAction::triggered, this, [this, command] { OnCommand(command); });
    }
    UpdateWindowMenu();
}

bool CMainDlg::OnInitDialog() {
    // Qt gives no access to the window menu, so "&About Larkspan" cannot be
    // appended to it; IDM_ABOUTBOX stays in OnSysCommand for a platform layer
    // that can. The window system draws the minimised window and the drag
    // image from the window icon, large and small alike.
    setWindowIcon(m_hIcon);

    SetupListView(*m_pInputView, settings::kSectionInputList.data());
    SetupListView(*m_pOutputView, settings::kSectionOutputList.data());

    SetupTrayIcon();

    setWindowTitle(MainWindowCaption());
    // A co-branded edition may name its own link on the More Software button.
    const std::string moreSoftware = branding::GetMoreSoftwareCaption();
    if (!moreSoftware.empty())
        m_pMoreSoftware->setText(BrandingText(moreSoftware));

    PlaceCountLabels();
    UpdateCountLabels();
    // A window the user resized or maximised comes back as it was.
    RestoreWindowPlacement(*this, m_templateSize, m_store);

    m_nRefreshTimer = startTimer(2000);
    // The end of a run is shown at once, not at the next tick.
    m_engine.SetOnRunEnd([this] {
        QMetaObject::invokeMethod(
            this, [this] { OnRunEnded(); }, Qt::QueuedConnection);
    });
    return true;
}

void CMainDlg::SetupListView(CStyledListCtrl& view, const char* section) {
    view.SetSection(section);
    view.LoadAppearance(m_store, view.GetSection());
    view.SetFont(view.GetListFont(), false);
    const int width = view.GetClientWidth();
    view.InsertColumn(0, QStringLiteral("#"), Qt::AlignLeft, 48);
    view.InsertColumn(1, QStringLiteral("Domains"), Qt::AlignLeft, width - 50);
    FitColumns(view);
}

void CMainDlg::SetupTrayIcon() {
    // Read here, never written by the program.
    const int nMinimize = settings::ReadInt(m_store, settings::kMinimize);

    connect(&m_tray, &CSystemTray::Command, this, [this](int nID) { OnCommand(nID); });
    AddTrayIcon();
    // Without a notification area start-up goes on all the same; the window
    // then goes to the taskbar instead (OnMinimizeToTray). Posted, so that the
    // window is shown first.
    if (nMinimize != 0)
        QMetaObject::invokeMethod(
            this, [this] { OnCommand(ID_MINIMIZE_TO_TRAY); }, Qt::QueuedConnection);
}

bool CMainDlg::AddTrayIcon() {
    if (!m_tray.CreateTrayIcon(ProductNameText(), QIcon(Str(kTrayIconFile)), IDR_TRAY_MENU))
        return false;
    m_tray.SetTrayDefaultItem(0, true);
    // The icon is in the notification area only while the window is hidden
    // there: it goes out again at once.
    m_tray.HideTrayIcon();
    return true;
}

// ---------------------------------------------------------------- dispatch

bool CMainDlg::OnCommand(int nID) {
    // Running out of memory ends a command, never the program: each command
    // leaves the lists as they were (an import keeps the names added so far).
    try {
        return DispatchCommand(nID);
    } catch (const std::bad_alloc&) {
        ShowMessageBox(this, QStringLiteral("Not enough memory."));
        return true;
    }
}

bool CMainDlg::DispatchCommand(int nID) {
    if (nID >= ID_PRESET_FIRST && nID <= ID_PRESET_LAST) {
        OnPreset(nID - ID_PRESET_FIRST);
        return true;
    }
    if (nID >= ID_RECENT_FILE_FIRST &&
        nID < ID_RECENT_FILE_FIRST + static_cast<int>(settings::kRecentFiles.size())) {
        OnRecentFile(nID - ID_RECENT_FILE_FIRST);
        return true;
    }
    switch (nID) {
        case IDC_PREV_LIST:
            OnPrevList();
            return true;
        case IDC_DELETE_INPUT:
            OnDeleteSelectedInput();
            return true;
        case IDC_WIPE_INPUT:
            OnWipeInput();
            return true;
        case IDC_GO:
            OnGo();
            return true;
        case IDC_DELETE_OUTPUT:
            OnDeleteSelectedOutput();
            return true;
        case IDC_WIPE_OUTPUT:
            OnWipeOutput();
            return true;
        case ID_CANCEL:
            OnCancel();
            return true;
        case ID_OK:
            OnOK();
            return true;

        case IDC_ADD_NAMES:
            OnAddNames();
            return true;
        case IDC_IMPORT_NAMES:
            OnImportNames();
            return true;
        case IDC_FILTER_SETUP:
            OnFilterSetup();
            return true;
        case IDC_PROCESSOR:
            OnProcessor();
            return true;
        case ID_MORE_FILTERS:
            OnMoreFilters();
            return true;
        case ID_RUN_STATISTICS:
            OnRunStatistics();
            return true;
        case ID_KEY_IMPORT:
            OnImportNames();
            return true;
        case ID_KEY_SAVE_ALL:
            OnSaveAll();
            return true;
        case ID_KEY_CLOSE:
            OnCancel();
            return true;
        case ID_FIND:
            OnFind();
            return true;
        case ID_SAVE_INPUT_LIST:
            OnSaveInputList();
            return true;
        case ID_HELP_GUIDE:
            OnHelpGuide();
            return true;
        case ID_SAVE_PRESET:
            OnSavePreset();
            return true;
        case IDC_EXPORT_OUTPUT:
            OnExportOutput();
            return true;
        case ID_COPY_FULL_LIST:
            OnCopyFullList();
            return true;
        case ID_COPY_SELECTED:
            OnCopySelected();
            return true;
        case ID_SAVE_ALL:
            OnSaveAll();
            return true;
        case ID_SAVE_SELECTED:
            OnSaveSelected();
            return true;
        case IDC_CHECK_FOR_UPDATES:
            OnCheckForUpdates();
            return true;
        case IDC_MORE_SOFTWARE:
            OnMoreSoftware();
            return true;
        case IDC_ABOUT:
            OnAbout();
            return true;
        case ID_TRAY_EXIT:
            OnTrayExit();
            return true;
        case IDC_TRAY:
            OnTrayButton();
            return true;
        case ID_MINIMIZE_TO_TRAY:
            OnMinimizeToTray();
            return true;
        case ID_TRAY_RESTORE:
            OnTrayRestore();
            return true;
        default:
            return false;
    }
}

void CMainDlg::OnSysCommand(int nID) {
    // Any window-menu command from 16 to 31 is the About item.
    if ((nID & 0xFFF0) == IDM_ABOUTBOX)
        OnCommand(IDC_ABOUT);
}

// ---------------------------------------------------------------- rows

void CMainDlg::OnGetDispInfo(int nCtrlId, int row, int column, std::string& text) {
    text.clear();
    if (column == 0) {
        text = std::to_string(int64_t{row} + 1);
    } else if (column == 1) {
        m_engine.GetItemText(nCtrlId == IDC_INPUT_LIST ? ListId::Input : ListId::Output, row, text);
    }
}

void CMainDlg::ResetView(CStyledListCtrl& view, size_t rows) {
    // The rows on screen and the selection belonged to the list that is gone.
    view.ClearSelection();
    SetRowCount(view, rows);
}

void CMainDlg::SetRowCount(CStyledListCtrl& view, size_t rows, unsigned flags) {
    view.SetItemCountEx(ClampedCount(rows), flags);
    FitColumns(view);
    UpdateCountLabels();
}

void CMainDlg::FitColumns(CStyledListCtrl& view) {
    if (view.GetColumnCount() < 2)
        return;
    // The "#" column is as wide as the largest row number needs, never
    // narrower than its 48 pixels; "Domains" takes the rest.
    const QString widest = QString::number(std::max(view.GetItemCount(), 1));
    const int number = std::max(48, view.fontMetrics().horizontalAdvance(widest) +
                                        2 * view.fontMetrics().averageCharWidth() + 6);
    const int domains = std::max(view.GetClientWidth() - number - 2, 0);
    if (view.GetColumnWidth(0) != number)
        view.SetColumnWidth(0, number);
    if (view.GetColumnWidth(1) != domains)
        view.SetColumnWidth(1, domains);
}

void CMainDlg::UpdateCountLabels() {
    if (!m_pInputCount)
        return;
    const QLocale grouped(QLocale::English);
    // The longest form that fits beside the caption: a narrow window shows a
    // shorter text rather than one running into the caption or cut off.
    auto showFitting = [](QLabel* label, const QStringList& forms) {
        const int room = label->contentsRect().width();
        const QFontMetrics metrics = label->fontMetrics();
        for (const QString& form : forms) {
            if (metrics.horizontalAdvance(form) <= room) {
                label->setText(form);
                return;
            }
        }
        label->setText(metrics.elidedText(forms.back(), Qt::ElideRight, room));
    };
    auto names = [&grouped](int n) {
        const QString count = grouped.toString(n);
        return QStringList{count + (n == 1 ? QStringLiteral(" name") : QStringLiteral(" names")),
                           count};
    };
    showFitting(m_pInputCount, names(m_pInputView->GetItemCount()));
    if (m_engine.Run().IsBusy()) {
        // Kept first, then read: the run counts a name as read before it
        // keeps it, so this order never shows more kept than read.
        const QString kept = grouped.toString(m_pOutputView->GetItemCount());
        const QString read = grouped.toString(static_cast<qlonglong>(m_engine.Run().NamesRead()));
        showFitting(m_pOutputCount, {QStringLiteral("%1 kept of %2 read").arg(kept, read),
                                     QStringLiteral("%1 of %2 read").arg(kept, read),
                                     QStringLiteral("%1 of %2").arg(kept, read), kept});
    } else if (m_lastRun && m_lastRun->aborted) {
        // A run stopped by Abort! must not pass for a whole one: said until
        // the next Go.
        const int n = m_pOutputView->GetItemCount();
        const QStringList whole = names(n);
        showFitting(m_pOutputCount, {whole[0] + QStringLiteral(" (aborted)"),
                                     whole[1] + QStringLiteral(" (aborted)"), whole[1]});
    } else {
        showFitting(m_pOutputCount, names(m_pOutputView->GetItemCount()));
    }
}

void CMainDlg::resizeEvent(QResizeEvent* event) {
    QDialog::resizeEvent(event);
    if (!m_pLayout)
        return;
    m_pLayout->Apply(size());
    FitColumns(*m_pInputView);
    FitColumns(*m_pOutputView);
    PlaceCountLabels();
    UpdateCountLabels();
}

void CMainDlg::PlaceCountLabels() {
    auto place = [](QLabel* count, const QLabel* caption, const QWidget* list) {
        if (!count || !caption || !list)
            return;
        const QFontMetrics metrics = caption->fontMetrics();
        const int left = caption->x() + caption->contentsMargins().left() + caption->margin() +
                         metrics.horizontalAdvance(caption->text()) + metrics.averageCharWidth();
        const int right = list->geometry().right();
        count->setGeometry(left, caption->y(), std::max(right - left + 1, 0), caption->height());
    };
    place(m_pInputCount, m_pInputCaption, m_pInputView);
    place(m_pOutputCount, m_pOutputCaption, m_pOutputView);
}

void CMainDlg::OnDeleteSelectedInput() {
    DeleteSelected(*m_pInputView, ListId::Input);
}

void CMainDlg::OnDeleteSelectedOutput() {
    DeleteSelected(*m_pOutputView, ListId::Output);
}

void CMainDlg::DeleteSelected(CStyledListCtrl& view, ListId list) {
    // By text: each selected name removes the first equal name of the list,
    // the names all read before the first removal. The list reads them from
    // the selected rows itself, so that ten million selected names are not
    // first copied one by one.
    std::vector<CSerStringArray::RowRange> rows;
    rows.reserve(view.GetSelectedRanges().size());
    for (const RowSelection::Range& r : view.GetSelectedRanges())
        rows.push_back({static_cast<size_t>(r.first), static_cast<size_t>(r.last)});
    const CWaitCursor wait;
    if (list == ListId::Output)
        StopDistribution();
    m_engine.RemoveNamesOfRows(list, rows);
    // The selected names are gone; the rows now at those places were not chosen.
    view.ClearSelection();
    SetRowCount(view, m_engine.GetCount(list));
}

void CMainDlg::OnWipeInput() {
    Wipe(*m_pInputView, ListId::Input, QStringLiteral("Empty the input list?"));
}

void CMainDlg::OnWipeOutput() {
    Wipe(*m_pOutputView, ListId::Output, QStringLiteral("Empty the output list?"));
}

void CMainDlg::Wipe(CStyledListCtrl& view, ListId list, const QString& question) {
    // Short lists are emptied without asking; longer ones only on Yes.
    if (m_engine.GetCount(list) > 5 &&
        ShowMessageBox(this, question, MsgButtons::YesNoCancel) != MsgAnswer::Yes)
        return;
    if (list == ListId::Output)
        StopDistribution();
    m_engine.EmptyList(list);
    // Whoever frees the lists wants the memory back: the reject and keep
    // sets held for the next Go go too.
    m_engine.DropReferenceSets();
    ResetView(view, m_engine.GetCount(list));
}

// ---------------------------------------------------------------- import

void CMainDlg::OnAddNames() {
    CTextEntryDlg dlg(this);
    dlg.m_bWords = false;
    if (dlg.exec() != QDialog::Accepted)
        return;
    ImportIntoInput(dlg.m_strText);
}

void CMainDlg::OnImportNames() {
    QString path;
    if (!PromptOpenTextFile(m_store, path, QStringLiteral("File Name"), this))
        return;
    ImportFileIntoInput(path);
}

namespace {

QString NotEnoughMemory(size_t added) {
    return QStringLiteral("Not enough memory.\n%1 names were added to the input list.")
        .arg(static_cast<qulonglong>(added));
}

QString ReadError(const QString& path, const QString& why) {
    return QStringLiteral("An error occurred while reading %1.\n%2")
        .arg(QDir::toNativeSeparators(path), why);
}

}  // namespace

void CMainDlg::ImportFiles(const QStringList& paths) {
    for (const QString& path : paths)
        ImportFileIntoInput(path);
}

namespace {

// The local files a drag carries; none when it carries anything else.
QStringList DroppedFiles(const QMimeData* data) {
    QStringList files;
    if (!data || !data->hasUrls())
        return files;
    for (const QUrl& url : data->urls()) {
        if (!url.isLocalFile())
            return {};
        files << url.toLocalFile();
    }
    return files;
}

}  // namespace

void CMainDlg::dragEnterEvent(QDragEnterEvent* event) {
    if (!DroppedFiles(event->mimeData()).isEmpty())
        event->acceptProposedAction();
}

void CMainDlg::dropEvent(QDropEvent* event) {
    const QStringList files = DroppedFiles(event->mimeData());
    if (files.isEmpty())
        return;
    event->acceptProposedAction();
    // Imported once the drop is over, so that the program the files came
    // from is not held while the import's progress runs.
    QMetaObject::invokeMethod(
        this, [this, files] { ImportFiles(files); }, Qt::QueuedConnection);
}

void CMainDlg::ImportFileIntoInput(const QString& path) {
    // Only a regular file is opened: opening a named pipe would hold the
    // window until some other program writes to it, and a device may never end.
    InputFile file(ToPath(path));
    if (!file.IsOpen()) {
        const InputError& e = *file.Error();
        const bool notAFile =
            e.kind == InputError::Kind::Directory || e.kind == InputError::Kind::NotRegular;
        ShowMessageBox(this, ReadError(path, notAFile ? QStringLiteral("It is not a regular file.")
                                                      : QString::fromLocal8Bit(e.reason.c_str())));
        return;
    }
    AddRecentFile(RecentStore(), path);
    const uint64_t size = file.Size();
    if (size == 0)
        return;  // nothing to import

    // As for typed text, the lists lock is taken per batch and the window may
    // not close meanwhile. The file is read as it is imported, so memory grows
    // with the input list, not with the file.
    m_bImporting = true;
    const size_t before = m_engine.GetCount(ListId::Input);
    StreamImportResult result;
    bool outOfMemory = false;
    try {
        SystemMemory memory;
        ImportNamesWithProgress(
            [&](const SeparatorSet& seps, ImportObserver& observer) {
                result = m_engine.ImportNames(ListId::Input, file.Bytes(), InputForm::Detect, seps,
                                              &observer, &memory);
                return result.added;
            },
            m_store, this, kImportRefreshInterval, size);
    } catch (const std::bad_alloc&) {
        outOfMemory = true;
    }
    m_bImporting = false;
    const size_t count = m_engine.GetCount(ListId::Input);
    if (count != before)
        SetRowCount(*m_pInputView, count);
    const size_t added = count - before;
    if (outOfMemory) {
        ShowMessageBox(this, NotEnoughMemory(added));
    } else if (result.stop == StreamImportResult::Stop::Broken) {
        // The file's own read error, else the unpacking's.
        const std::string& why = file.Error() ? file.Error()->reason : result.error;
        ShowMessageBox(this,
                       ReadError(path, why.empty() ? QStringLiteral("The file could not be read.")
                                                   : QString::fromStdString(why)));
    } else if (result.stop == StreamImportResult::Stop::LowMemory) {
        ShowMessageBox(this,
                       QStringLiteral("The import of %1 stopped after %2 names: the computer has "
                                      "little memory left (%3 MB). The names imported so far stay "
                                      "in the input list.")
                           .arg(QDir::toNativeSeparators(path))
                           .arg(static_cast<qulonglong>(added))
                           .arg(static_cast<qulonglong>(result.available >> 20)));
    } else if (!result.warnings.empty()) {
        // A zone's or a hosts list's skipped lines are told, so that none go
        // missing unsaid.
        QString text =
            result.form == InputForm::Csv
                ? QStringLiteral("%1 was read as a CSV file; some of its rows gave no names:")
                      .arg(QDir::toNativeSeparators(path))
                : QStringLiteral("%1 was read as a %2; some of its lines were skipped:")
                      .arg(QDir::toNativeSeparators(path), result.form == InputForm::Hosts
                                                               ? QStringLiteral("hosts list")
                                                               : QStringLiteral("zone file"));
        for (const std::string& warning : result.warnings)
            text += QStringLiteral("\n") + QString::fromStdString(warning);
        ShowMessageBox(this, text);
    }
}

void CMainDlg::ImportIntoInput(std::string_view text) {
    // A filter run may be reading the input list meanwhile: the import takes
    // the lists lock for each batch of names. While it runs, the window may
    // not close (its end saves the lists the import is filling).
    m_bImporting = true;
    const size_t before = m_engine.GetCount(ListId::Input);
    bool outOfMemory = false;
    try {
        ImportNamesWithProgress(
            [this, text](const SeparatorSet& seps, ImportObserver& observer) {
                return m_engine.ImportNames(ListId::Input, text, seps, &observer);
            },
            m_store, this);
    } catch (const std::bad_alloc&) {
        outOfMemory = true;
    }
    m_bImporting = false;
    const size_t count = m_engine.GetCount(ListId::Input);
    if (count != before)
        SetRowCount(*m_pInputView, count);
    if (outOfMemory)
        ShowMessageBox(this, NotEnoughMemory(count - before));
}

// ---------------------------------------------------------------- settings dialogs

// Each settings dialog runs modally and saves its own values when it closes,
// however it is closed; its result means nothing here. Neither looks at the
// busy flag: a running filter works on its own snapshot, so changes apply
// from the next Go.
void CMainDlg::OnFilterSetup() {
    CFilterSetupDlg dlg(m_words, m_store, ProgramFolder() / kWordListsFileName, this);
    dlg.exec();
    DropStaleListSets();
}

void CMainDlg::OnProcessor() {
    COutputProcDlg dlg(m_store, this);
    dlg.exec();
    DropStaleListSets();
}

void CMainDlg::OnMoreFilters() {
    CMoreFiltersDlg dlg(m_words, m_store, ProgramFolder() / kWordListsFileName, this);
    dlg.exec();
    DropStaleListSets();
}

void CMainDlg::DropStaleListSets() {
    // A set the next Go would not use is not kept until then.
    m_engine.DropStaleReferenceSets(FilterSettings::Load(m_store), DefaultSeparators(m_store));
}

// ---------------------------------------------------------------- window menu

void CMainDlg::contextMenuEvent(QContextMenuEvent* event) {
    UpdateWindowMenu();
    // The chosen item arrives through its triggered signal, as its key does.
    m_pWindowMenu->exec(event->globalPos());
    event->accept();
}

void CMainDlg::UpdateWindowMenu() {
    // The submenus' items are made when they open (the presets file is read
    // then, and told about only then when it cannot be), never while one of
    // their items is at work.
    if (auto* recent = m_pWindowMenu->findChild<QMenu*>(QLatin1String(IDM_RECENT_FILES.name)))
        recent->setEnabled(!ReadRecentFiles(RecentStore()).isEmpty());
    for (QAction* action : m_pWindowMenu->actions()) {
        if (action->data().toInt() == ID_RUN_STATISTICS)
            action->setEnabled(m_lastRun.has_value());
        else if (action->data().toInt() == ID_SAVE_INPUT_LIST)
            action->setEnabled(m_pInputView->GetItemCount() > 0);
    }
}

void CMainDlg::FillRecentFilesMenu(QMenu& menu) {
    menu.clear();
    const QStringList files = ReadRecentFiles(RecentStore());
    for (qsizetype i = 0; i < files.size(); ++i) {
        // "&1 /home/ann/names.txt": the digit chooses it from the keyboard;
        // an ampersand of the path is doubled so that it shows.
        QString text = QDir::toNativeSeparators(files[i]);
        text.replace(QLatin1Char('&'), QStringLiteral("&&"));
        QAction* action = menu.addAction(QStringLiteral("&%1 %2").arg(i + 1).arg(text));
        const int command = ID_RECENT_FILE_FIRST + static_cast<int>(i);
        action->setData(command);
        connect(action, &QAction::triggered, this, [this, command] { OnCommand(command); });
    }
    menu.setEnabled(!files.isEmpty());
}

std::vector<Preset> CMainDlg::AllPresets() {
    std::vector<Preset> user;
    std::string error;
    if (m_presetsFile && !presets::Load(*m_presetsFile, user, error))
        ShowMessageBox(this, QStringLiteral("The presets file %1 could not be read: %2")
                                 .arg(QDir::toNativeSeparators(FromPath(*m_presetsFile)),
                                      QString::fromLocal8Bit(error.c_str())));
    return presets::WithUserPresets(user);
}

void CMainDlg::FillPresetsMenu(QMenu& menu) {
    menu.clear();
    // The preset whose settings are those of the moment is checked, so that
    // the user sees which one the next Go runs with.
    const Preset now = presets::Capture(m_store, {});
    const std::vector<Preset> all = AllPresets();
    const size_t builtIns = presets::BuiltIns().size();
    for (size_t i = 0; i < all.size() && ID_PRESET_FIRST + static_cast<int>(i) <= ID_PRESET_LAST;
         ++i) {
        if (i == builtIns)
            menu.addSeparator();
        QString text = QString::fromStdString(all[i].name);
        text.replace(QLatin1Char('&'), QStringLiteral("&&"));
        QAction* action = menu.addAction(text);
        const int command = ID_PRESET_FIRST + static_cast<int>(i);
        action->setData(command);
        action->setCheckable(true);
        bool same = true;
        for (const SettingDef* def : presets::HeldSettings())
            same = same && now.ValueOf(*def) == all[i].ValueOf(*def);
        action->setChecked(same);
        connect(action, &QAction::triggered, this, [this, command] { OnCommand(command); });
    }
    menu.addSeparator();
    QAction* save = menu.addAction(QStringLiteral("&Save Preset..."));
    save->setObjectName(QLatin1String(ID_SAVE_PRESET.name));
    save->setData(static_cast<int>(ID_SAVE_PRESET));
    save->setEnabled(m_presetsFile.has_value());
    connect(save, &QAction::triggered, this, [this] { OnCommand(ID_SAVE_PRESET); });
}

void CMainDlg::OnPreset(int index) {
    const std::vector<Preset> all = AllPresets();
    if (index < 0 || static_cast<size_t>(index) >= all.size())
        return;
    const Preset& preset = all[static_cast<size_t>(index)];
    presets::Apply(preset, m_store);
    // A run against the names of the day before needs their file; the user
    // names it now, or later in More Filters.
    if (preset.wantsRejectList && settings::ReadString(m_store, settings::kRejectList).empty()) {
        ShowMessageBox(this, QStringLiteral("%1 compares the names with a reject list (the names "
                                            "of the day before). Choose its file now, or later "
                                            "in More Filters.")
                                 .arg(QString::fromStdString(preset.name)));
        QString path;
        if (PromptOpenTextFile(m_store, path, QStringLiteral("Reject List"), this))
            settings::Write(m_store, settings::kRejectList, path.toStdString());
    }
}

void CMainDlg::OnSavePreset() {
    if (!m_presetsFile)
        return;
    QInputDialog dlg(this);
    dlg.setObjectName(QLatin1String(IDD_SAVE_PRESET.name));
    dlg.setWindowTitle(QStringLiteral("Save Preset"));
    dlg.setLabelText(
        QStringLiteral("The settings of the filters and of Output Processing are kept\n"
                       "under this name (the files of the reject, keep and watch lists\n"
                       "are not). Name of the preset:"));
    dlg.setTextValue(QString());
    if (dlg.exec() != QDialog::Accepted)
        return;
    const std::string name = dlg.textValue().trimmed().toStdString();
    if (!presets::IsValidName(name))
        return;
    if (presets::Find(presets::BuiltIns(), name)) {
        ShowMessageBox(this, QStringLiteral("%1 is the name of a preset that comes with the "
                                            "program. Choose another name.")
                                 .arg(QString::fromStdString(name)));
        return;
    }
    std::vector<Preset> user;
    std::string error;
    if (!presets::Load(*m_presetsFile, user, error)) {
        ShowMessageBox(this, QStringLiteral("The presets file %1 could not be read: %2")
                                 .arg(QDir::toNativeSeparators(FromPath(*m_presetsFile)),
                                      QString::fromLocal8Bit(error.c_str())));
        return;
    }
    Preset preset = presets::Capture(m_store, name);
    auto same = std::find_if(user.begin(), user.end(),
                             [&](const Preset& p) { return presets::Find({p}, name) != nullptr; });
    if (same != user.end()) {
        if (ShowMessageBox(this,
                           QStringLiteral("A preset named %1 exists. Replace it?")
                               .arg(QString::fromStdString(same->name)),
                           MsgButtons::YesNo) != MsgAnswer::Yes)
            return;
        *same = std::move(preset);
    } else {
        user.push_back(std::move(preset));
    }
    if (!presets::Save(*m_presetsFile, user, error))
        ShowMessageBox(this, QStringLiteral("The presets file %1 could not be written: %2")
                                 .arg(QDir::toNativeSeparators(FromPath(*m_presetsFile)),
                                      QString::fromLocal8Bit(error.c_str())));
}

void CMainDlg::OnRecentFile(int index) {
    const QStringList files = ReadRecentFiles(RecentStore());
    if (index < 0 || index >= files.size())
        return;
    const QString path = files[index];
    if (!QFileInfo::exists(path)) {
        ShowMessageBox(this, QStringLiteral("%1 is not there any more (moved, renamed or "
                                            "deleted). It is taken off the recent files.")
                                 .arg(QDir::toNativeSeparators(path)));
        RemoveRecentFile(RecentStore(), path);
        return;
    }
    ImportFileIntoInput(path);
}

// ---------------------------------------------------------------- run statistics

void CMainDlg::OnRunStatistics() {
    if (!m_lastRun) {
        ShowMessageBox(this, QStringLiteral("No filter run has finished yet."));
        return;
    }
    CRunStatsDlg dlg(*m_lastRun, this);
    m_pStatsDlg = &dlg;
    dlg.exec();
    m_pStatsDlg = nullptr;
}

QString CMainDlg::OutputRowToolTip(int row) const {
    if (!m_lookalikeRules || row < 0 ||
        static_cast<uint64_t>(row) >= m_engine.GetCount(ListId::Output))
        return QString();
    std::string name;
    m_engine.GetItemText(ListId::Output, row, name);
    const std::optional<LookalikeHit> hit = m_lookalikeRules->LookalikeOf(name);
    if (!hit)
        return QString();
    const std::string_view kind = LookalikeKindName(hit->kind);
    return QStringLiteral("Looks like %1 (%2, distance %3)")
        .arg(QString::fromUtf8(hit->word.data(), static_cast<qsizetype>(hit->word.size())),
             QString::fromUtf8(kind.data(), static_cast<qsizetype>(kind.size())),
             QString::number(hit->distance));
}

void CMainDlg::TakeRunSummary() {
    // Called once the run has been seen no longer busy: its results stay as
    // they are until this thread starts another.
    const FilterPipeline& run = m_engine.Run();
    CRunStatsDlg::Summary summary;
    summary.stats = run.Stats();
    summary.outputNames = m_engine.GetCount(ListId::Output);
    summary.aborted = run.AbortAsked();
    summary.failed = run.Failed();
    summary.lookalikes = m_bRunLookalikes;
    // One pass over the output list, on a thread of its own: ten million
    // names take a second or two, during which the window stays usable.
    if (!summary.failed) {
        if (m_distributionJob.Start(m_engine, m_runSuffixList))
            summary.distributionNote = QStringLiteral("Working out the output list's figures...");
        else
            summary.distributionNote = QStringLiteral(
                "The output list's figures could not be worked out: no thread "
                "could be started.");
    }
    m_lastRun = summary;
    m_pOutputCount->setToolTip(CRunStatsDlg::Text(summary));
    UpdateWindowMenu();
    UpdateCountLabels();
}

void CMainDlg::TakeDistribution() {
    std::optional<OutputDistributionJob::Outcome> outcome = m_distributionJob.Take();
    if (!outcome || !m_lastRun)
        return;
    m_lastRun->distribution = std::move(outcome->figures);
    m_lastRun->distributionNote =
        m_lastRun->distribution
            ? QString()
            : QStringLiteral("The output list's figures could not be worked out: %1")
                  .arg(QString::fromStdString(outcome->problem));
    if (m_pStatsDlg)
        m_pStatsDlg->ShowDistribution(*m_lastRun);
}

void CMainDlg::StopDistribution() {
    if (!m_distributionJob.Pending())
        return;
    // Figures that are ready describe the list as the run left it: kept.
    if (m_distributionJob.Done()) {
        TakeDistribution();
        return;
    }
    m_distributionJob.Cancel();
    if (!m_lastRun)
        return;
    m_lastRun->distributionNote =
        QStringLiteral("The output list changed before its figures were worked out.");
    if (m_pStatsDlg)
        m_pStatsDlg->ShowDistribution(*m_lastRun);
}

// ---------------------------------------------------------------- export

void CMainDlg::OnExportOutput() {
    const QPoint at = m_pExportOutput->mapToGlobal(QPoint(0, m_pExportOutput->height()));
    std::unique_ptr<QMenu> menu = LoadPopupMenu(IDR_EXPORT_MENU, this);
    if (!menu)
        return;
    const bool anySelected = m_pOutputView->GetSelectedCount() > 0;
    const bool anyRow = m_pOutputView->GetItemCount() > 0;
    for (QAction* action : menu->actions()) {
        const int id = action->data().toInt();
        if (id == ID_COPY_SELECTED || id == ID_SAVE_SELECTED)
            action->setEnabled(anySelected);
        else if (id == ID_COPY_FULL_LIST || id == ID_SAVE_ALL)
            action->setEnabled(anyRow);
    }
    const QAction* chosen = menu->exec(at);
    const int command = chosen ? chosen->data().toInt() : 0;
    menu.reset();
    if (command != 0)
        OnCommand(command);
}

void CMainDlg::OnCopyFullList() {
    ExportOutput(false, false);
}

void CMainDlg::OnCopySelected() {
    ExportOutput(true, false);
}

void CMainDlg::OnSaveAll() {
    ExportOutput(false, true);
}

void CMainDlg::OnSaveSelected() {
    ExportOutput(true, true);
}

void CMainDlg::OnSaveInputList() {
    // As Save All does for the output list: the same chooser, format and save.
    std::string text;
    if (m_pInputView->GetAllRowsText(text, 1))
        SaveTextToChosenFile(m_store, text, this);
}

void CMainDlg::ExportOutput(bool selectedOnly, bool toFile) {
    // The names column only; the rows are those the output view shows.
    std::string text;
    const bool any = selectedOnly ? m_pOutputView->GetSelectedRowsText(text, 1)
                                  : m_pOutputView->GetAllRowsText(text, 1);
    if (!any)
        return;
    if (toFile)
        SaveTextToChosenFile(m_store, text, this);
    else
        CopyTextToClipboard(text);
}

// ---------------------------------------------------------------- find

void CMainDlg::OnFind() {
    if (m_pInputView->hasFocus())
        m_bFindInOutput = false;
    else if (m_pOutputView->hasFocus())
        m_bFindInOutput = true;
    else if (!m_pFindDlg)
        m_bFindInOutput = m_pOutputView->GetItemCount() > 0;
    if (!m_pFindDlg)
        m_pFindDlg = new CFindDlg([this](const std::string& text) { return FindNext(text); }, this);
    m_pFindDlg->SetListName(m_bFindInOutput ? QStringLiteral("Output List")
                                            : QStringLiteral("Input List"));
    m_pFindDlg->Activate();
}

bool CMainDlg::FindNext(const std::string& text) {
    CStyledListCtrl& view = m_bFindInOutput ? *m_pOutputView : *m_pInputView;
    const ListId list = m_bFindInOutput ? ListId::Output : ListId::Input;
    const int rows = view.GetItemCount();
    if (rows == 0)
        return false;
    const int focus = view.GetFocusedItem();
    const size_t from = focus >= 0 && focus + 1 < rows ? static_cast<size_t>(focus) + 1 : 0;
    // The view's rows, not rows a run has added since the last refresh.
    const int64_t found = m_engine.WithList(list, [&](const CSerStringArray& names) {
        int64_t row = names.FindText(text, from);
        if ((row < 0 || row >= rows) && from > 0)
            row = names.FindText(text, 0);
        return row < rows ? row : -1;
    });
    if (found < 0)
        return false;
    const int row = static_cast<int>(found);
    view.ClearSelection();
    view.SetItemSelected(row, true);
    view.SetFocusedItem(row);
    view.EnsureVisible(row);
    return true;
}

// ---------------------------------------------------------------- help

namespace {

// The installed guide beside the program's prefix, else the source tree's.
QString UserGuidePath() {
    const QString installed = QCoreApplication::applicationDirPath() +
                              QStringLiteral("/../" VELKARN_INSTALL_DOCDIR "/window.md");
    if (QFileInfo::exists(installed))
        return QFileInfo(installed).canonicalFilePath();
    const QString source = QStringLiteral(VELKARN_SOURCE_DOCS "/window.md");
    if (QFileInfo::exists(source))
        return source;
    return QString();
}

}  // namespace

void CMainDlg::OnHelpGuide() {
    const QString path = UserGuidePath();
    if (path.isEmpty()) {
        ShowMessageBox(this, QStringLiteral("The user's guide (window.md) is not installed."));
        return;
    }
    OpenWebAddress(QUrl::fromLocalFile(path).toString().toStdString());
}

// ---------------------------------------------------------------- web links

// The addresses are built from the branding texts alone; whether a page
// could be opened is not reported.
void CMainDlg::OnCheckForUpdates() {
    OpenWebAddress(branding::GetUpdateAddress());
}

// The partner's link in a co-branded edition, else the more-software page.
void CMainDlg::OnMoreSoftware() {
    OpenWebAddress(branding::GetMoreSoftwareAddress());
}

// ---------------------------------------------------------------- about

void CMainDlg::OnAbout() {
    CAboutDlg dlg(this);
    dlg.exec();
}

// ---------------------------------------------------------------- filter run

void CMainDlg::ShowRunProblem(const RunProblem& problem) {
    QString text = QString::fromStdString(problem.message);
    switch (problem.kind) {
        case RunProblem::Kind::Cancelled:
            return;  // the user stopped it
        case RunProblem::Kind::WordFilters:
            text[0] = text[0].toUpper();
            text += QStringLiteral(".\nNothing was filtered.");
            break;
        case RunProblem::Kind::ReferenceList:
            text = QStringLiteral("The %1 could not be read: %2\nNothing was filtered.")
                       .arg(ReferenceListsProgress::ListName(problem.list), text);
            break;
        default:
            // A setting that cannot work (an expression that does not
            // compile, a value out of range) is said in one line.
            break;
    }
    ShowMessageBox(this, text);
}

bool CMainDlg::AskAboutTestsBeforeLookalikes(const FilterSettings& settings) {
    if (settings.m_nLookalikes != kLookalikesKeep ||
        settings::ReadInt(m_store, settings::kWarnLookalikeTests) == 0)
        return true;
    // A hyphen or an x among Ignore Chars, a bound that cuts long brand
    // names, a doubled letter: each rejects lookalikes unseen.
    QStringList on;
    if (!settings.m_strIgnoreChars.empty())
        on << QStringLiteral("- the characters to ignore (empty them)");
    if (DecimalValue(settings.m_strMinChars) > 1 || DecimalValue(settings.m_strMaxChars) < 255)
        on << QStringLiteral(
            "- the length bounds (accept names between 1 and 255 characters long)");
    if (settings.m_bIgnoreDoubleChar)
        on << QStringLiteral("- ignore names with repeated characters (clear it)");
    if (on.isEmpty())
        return true;
    const QString text =
        QStringLiteral(
            "The lookalikes filter keeps names, but these tests of Filter Setup reject "
            "names before it sees them (turn them off there):\n%1\nFilter anyway?")
            .arg(on.join(QLatin1Char('\n')));
    switch (ShowMessageBox(this, text, MsgButtons::YesNoDontAsk)) {
        case MsgAnswer::DontAsk:
            settings::Write(m_store, settings::kWarnLookalikeTests, 0);
            return true;
        case MsgAnswer::Yes:
            return true;
        default:
            return false;
    }
}

void CMainDlg::OnGo() {
    if (m_engine.Run().IsBusy()) {
        const MsgAnswer answer = ShowMessageBox(this, Str(kAbortQuestion), MsgButtons::YesNoCancel);
        // The run may have ended while the question was open: an abort now
        // would mark the finished run as aborted.
        if (answer == MsgAnswer::Yes && m_engine.Run().IsBusy())
            m_engine.AbortRun();
        return;
    }
    // Word lists that could not be saved this session are newer than the
    // file: the run uses them as edited.
    const std::filesystem::path wordListsFile = ProgramFolder() / kWordListsFileName;
    RunRequest request;
    request.store = &m_store;
    request.words = &m_words;
    if (!m_words.m_bUnsaved)
        request.wordListsFile = wordListsFile;
    ReferenceListsProgress progress(this);
    QStringList zoneWarnings;
    RunPreparation::Hooks hooks;
    hooks.warn = [&](const RunWarning& warning) {
        if (warning.kind == RunWarning::Kind::DamagedWordLists)
            // Words lost to damage change what passes, so the file is named
            // and the user told that the run goes on without them.
            ShowMessageBox(
                this, QStringLiteral("%1 is damaged: %2\nThe word lists read from it "
                                     "are incomplete; the run uses what could be read.")
                          .arg(FromPath(wordListsFile), QString::fromStdString(warning.message)));
        else
            zoneWarnings.push_back(QString::fromStdString(warning.message));
    };
    hooks.listProgress = [&progress](ReferenceList list, const std::string& file, uint64_t bytes,
                                     uint64_t size, uint64_t names) {
        return progress.Update(list, file, bytes, size, names);
    };
    // A list no longer named (or changed by hand since) is let go now: it
    // would not be read again, and would stay held past this run.
    DropStaleListSets();
    m_engine.ReferenceSets().SetHolding(settings::ReadInt(m_store, settings::kHoldListSets) != 0);
    hooks.loadList = [this](const RunPreparation::ListLoad& what,
                            const std::function<ReferenceFiles::Result()>& load) {
        return m_engine.LoadReferenceSet(what, load);
    };
    RunPreparation preparation(std::move(request), std::move(hooks));
    RunPreparationResult prepared = preparation.Prepare();
    progress.Close();
    if (prepared.problem) {
        ShowRunProblem(*prepared.problem);
        return;
    }
    if (!zoneWarnings.empty())
        // A zone's skipped lines are told, so that none go missing unsaid.
        ShowMessageBox(this,
                       QStringLiteral("A list was read as a zone file; some of its lines were "
                                      "skipped:\n") +
                           zoneWarnings.join(QLatin1Char('\n')));
    const FilterSettings& settings = prepared.run->settings;
    if (!AskAboutTestsBeforeLookalikes(settings))
        return;

    m_pProgress->setValue(0);
    StopDistribution();
    if (!m_engine.StartRun(settings, m_words)) {
        // The run's thread could not be had: the lists are as they were.
        ShowMessageBox(this, QStringLiteral("The filter could not be started: the system has no "
                                            "thread to give it. The lists are unchanged."));
        return;
    }
    m_runSuffixList = settings.m_strSuffixList;
    m_bRunLookalikes =
        settings.m_nLookalikes == kLookalikesKeep || settings.m_nLookalikes == kLookalikesReject;
    m_lookalikeRules.reset();
    if (settings.m_nLookalikes == kLookalikesKeep && !settings.m_bStripTld &&
        !settings.m_bAddAtStart && !settings.m_bAddAtEnd) {
        // The reasons of the rows need no reject or keep set, and holding
        // one here would keep it past the run.
        FilterSettings forRows = settings;
        forRows.m_rejectNames.reset();
        forRows.m_keepNames.reset();
        m_lookalikeRules = std::make_shared<const FilterRules>(forRows, m_words);
    }
    // The counts of the last run no longer describe the output list.
    m_lastRun.reset();
    m_pOutputCount->setToolTip(QString());
    UpdateWindowMenu();
    // The output list was emptied; the new run's names fill the view afresh.
    ResetView(*m_pOutputView, 0);
    m_pGoButton->setText(Str(kAbortText));
}

void CMainDlg::OnTimer(int nIDEvent) {
    if (nIDEvent != IDT_REFRESH)
        return;
    if (m_distributionJob.Pending() && m_distributionJob.Done())
        TakeDistribution();
    // The notification area went away (its panel ended) while the window
    // was hidden in it: the window comes back rather than stay unreachable.
    if (!isVisible() && m_tray.IsEnabled() && !m_tray.IsHidden() && !CSystemTray::IsAreaAvailable())
        OnTrayRestore();
    // New output rows appear without the rows on screen being drawn again
    // and without moving the list.
    const int rows = ClampedCount(m_engine.GetCount(ListId::Output));
    if (m_pOutputView->GetItemCount() != rows)
        SetRowCount(*m_pOutputView, static_cast<size_t>(rows), CStyledListCtrl::kNoInvalidateAll);
    else
        UpdateCountLabels();
    if (m_engine.Run().IsBusy()) {
        m_pProgress->setValue(m_engine.Run().Progress());
        return;
    }
    if (m_pGoButton->text().compare(Str(kAbortText), Qt::CaseInsensitive) == 0) {
        m_pGoButton->setText(Str(kGoText));
        m_pProgress->setValue(0);
        TakeRunSummary();
    }
    // A run that stopped for want of memory must not pass for a whole one.
    if (m_engine.TakeRunFailure())
        ShowMessageBox(this, Str(kRunFailedText));
}

void CMainDlg::OnRunEnded() {
    // A question about aborting a run that is over has nothing left to ask.
    for (QMessageBox* box : findChildren<QMessageBox*>(Qt::FindDirectChildrenOnly))
        if (box->isVisible() && box->text() == Str(kAbortQuestion))
            box->reject();
    if (!m_engine.Run().IsBusy())
        OnTimer(IDT_REFRESH);
}

void CMainDlg::timerEvent(QTimerEvent* event) {
    if (event->timerId() == m_nRefreshTimer)
        OnTimer(IDT_REFRESH);
    else
        QDialog::timerEvent(event);
}

// ---------------------------------------------------------------- saved lists

void CMainDlg::OnPrevList() {
    const bool holdsNames =
        m_engine.GetCount(ListId::Input) > 0 || m_engine.GetCount(ListId::Output) > 0;
    if (holdsNames &&
        ShowMessageBox(this, Str(kPrevListQuestion), MsgButtons::YesNoCancel) != MsgAnswer::Yes)
        return;

    // As the question says, the lists are wiped first, so that the old lists
    // and the loaded ones are never held together.
    StopDistribution();
    m_engine.EmptyList(ListId::Input);
    m_engine.EmptyList(ListId::Output);
    m_engine.DropReferenceSets();
    m_lookalikeRules.reset();  // the names are another run's
    ResetView(*m_pInputView, 0);
    ResetView(*m_pOutputView, 0);

    // The file is read on a thread of its own, so that the window stays
    // painted, into lists of our own, so that no message box is shown while
    // the lists lock is held (the refresh timer keeps taking it). Meanwhile
    // the window may not end: its end saves the lists.
    const std::filesystem::path path = ProgramFolder() / kListsFileName;
    std::error_code sizeError;
    uint64_t size = std::filesystem::file_size(path, sizeError);
    if (sizeError)
        size = 0;
    CSerStringArray input(false);
    CSerStringArray output(true);
    LoadResult result;
    QString failure;
    bool outOfMemory = false;
    std::atomic<uint64_t> bytesRead{0};
    const QLocale grouped(QLocale::English);
    m_bImporting = true;
    const bool cancelled = RunJobWithProgress(
        [&](const std::atomic<bool>& cancel) {
            try {
                result = LoadListsFile(path, input, output, [&](uint64_t bytes) {
                    bytesRead.store(bytes, std::memory_order_relaxed);
                    return !cancel.load(std::memory_order_relaxed);
                });
            } catch (const ArchiveError& error) {
                failure = QString::fromUtf8(error.what());
            } catch (const std::bad_alloc&) {
                outOfMemory = true;
            } catch (const std::length_error&) {
                outOfMemory = true;
            }
        },
        [&] {
            return QStringLiteral("Loading the lists: %1 of %2 KB read")
                .arg(grouped.toString(static_cast<qulonglong>(
                         bytesRead.load(std::memory_order_relaxed) / 1024)),
                     grouped.toString(static_cast<qulonglong>(size / 1024)));
        },
        size == 0 ? std::function<int()>()
                  : [&] {
                        return static_cast<int>(
                            std::min(bytesRead.load(std::memory_order_relaxed), size) * 1000 /
                            size);
                    },
        QStringLiteral("Cancelled: the lists stay empty."), this);
    m_bImporting = false;
    if (cancelled || outOfMemory) {
        // Part of the lists would pass for the lists: they stay empty.
        input.RemoveAll();
        output.RemoveAll();
        if (outOfMemory)
            ShowMessageBox(this, QStringLiteral("Not enough memory.\nThe lists are empty."));
        return;
    }
    m_engine.SwapLists(input, output);
    // Both lists were replaced. The output view shows its new rows at the
    // next refresh tick.
    ResetView(*m_pInputView, m_engine.GetCount(ListId::Input));
    ResetView(*m_pOutputView, 0);

    // A file cut short gives part of the lists: the user learns which file,
    // that they are incomplete, and how much came back.
    if (!result.messages.empty()) {
        const size_t inputNames = m_engine.GetCount(ListId::Input);
        const size_t outputNames = m_engine.GetCount(ListId::Output);
        ShowMessageBox(this, QStringLiteral("%1 is damaged: %2\nThe lists are incomplete: %3 names "
                                            "were loaded (%4 input, %5 output).")
                                 .arg(FromPath(ProgramFolder() / kListsFileName),
                                      QString::fromStdString(result.messages.front()))
                                 .arg(static_cast<qulonglong>(inputNames + outputNames))
                                 .arg(static_cast<qulonglong>(inputNames))
                                 .arg(static_cast<qulonglong>(outputNames)));
    }
    if (!failure.isEmpty())
        ShowMessageBox(this, failure);
}

void CMainDlg::OnDestroy() {
    m_engine.SetOnRunEnd(nullptr);
    // A window that ends without a close (the program is being ended) may
    // still have a run filling the output list: it stops first, so that the
    // file holds a whole list.
    m_engine.AbortRun();
    m_engine.WaitForRun();
    m_engine.DropReferenceSets();
    SaveWindowPlacement(*this, m_templateSize, m_store);
    if (!m_bSavesLists)
        return;  // another copy of the program owns the file
    if (m_engine.GetCount(ListId::Input) == 0 && m_engine.GetCount(ListId::Output) == 0)
        return;  // an earlier file stays as it is
    QString failure;
    try {
        std::string refusal;
        if (!m_engine.SaveListsFile(ProgramFolder() / kListsFileName, &refusal))
            failure = FromPath(ProgramFolder() / kListsFileName) + QStringLiteral(": ") +
                      QString::fromStdString(refusal);
    } catch (const ArchiveError& error) {
        failure = QString::fromUtf8(error.what());
    }
    if (!failure.isEmpty())
        ShowMessageBox(nullptr,
                       QStringLiteral("The input and output lists could not be saved.\n%1\n"
                                      "Prev List will not bring them back.")
                           .arg(failure));
}

// ---------------------------------------------------------------- notification area

void CMainDlg::OnTrayButton() {
    OnMinimizeToTray();
}

void CMainDlg::OnMinimizeToTray() {
    // A notification area that has appeared since start-up (a panel started
    // after the program) is taken into use now.
    if (!m_tray.IsEnabled())
        AddTrayIcon();
    // A window hidden while there is no notification area (none on this
    // desktop, or its host is gone for the moment) could not be brought back:
    // it goes to the taskbar instead.
    if (!m_tray.IsEnabled() || !CSystemTray::IsAreaAvailable()) {
        showMinimized();
        return;
    }
    m_tray.ShowTrayIcon();
    hide();
}

void CMainDlg::OnTrayRestore() {
    // A window minimised before it went to the notification area would
    // otherwise come back as a taskbar button only.
    setWindowState(windowState() & ~Qt::WindowMinimized);
    show();
    // In front, as a double click on the icon asks.
    raise();
    activateWindow();
    m_tray.HideTrayIcon();
}

// ---------------------------------------------------------------- closing

bool CMainDlg::IsBusy() const {
    return m_engine.Run().IsBusy() || m_bImporting;
}

void CMainDlg::OnCancel() {
    // The lists are saved when the window goes, so it never goes under a
    // running filter or import.
    if (IsBusy()) {
        ShowMessageBox(this, QStringLiteral("Busy!"));
        return;
    }
    QDialog::reject();
}

void CMainDlg::OnOK() {
    if (IsBusy()) {
        ShowMessageBox(this, QStringLiteral("Busy!"));
        return;
    }
    QDialog::accept();
}

void CMainDlg::OnTrayExit() {
    // Posted, so that the tray menu has closed before the window may end.
    QMetaObject::invokeMethod(
        this, [this] { OnCommand(ID_OK); }, Qt::QueuedConnection);
}

void CMainDlg::EndSession() {
    // Nobody is there to answer "Busy!" or "Abort ?" any more.
    m_engine.AbortRun();
    m_engine.WaitForRun();
    // A dialog open over the window runs a loop of its own, which would keep
    // the window's loop from ending until someone answered it.
    for (QWidget* widget : QApplication::topLevelWidgets()) {
        auto* dialog = qobject_cast<QDialog*>(widget);
        if (dialog && dialog != this && dialog->isVisible())
            dialog->reject();
    }
    QDialog::done(QDialog::Rejected);
}

void CMainDlg::reject() {
    OnCancel();
}

void CMainDlg::accept() {
    OnOK();
}

}  // namespace velkarn
