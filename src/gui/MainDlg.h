#pragma once

#include <QDialog>
#include <QIcon>
#include <QPointer>
#include <filesystem>
#include <memory>
#include <optional>
#include <string>
#include <string_view>
#include <vector>

#include "core/storage/Presets.h"
#include "core/workspace/OutputDistributionJob.h"
#include "gui/dialogs/RunStatsDlg.h"
#include "gui/tray/SystemTray.h"

class QLabel;
class QMenu;
class QProgressBar;
class QPushButton;

namespace velkarn {

class CFindDlg;
class CMainLayout;
class CStyledListCtrl;
class ProfileStore;
class EngineState;
class FilterRules;
struct RunProblem;
struct FilterSettings;
struct WordLists;
enum class ListId;

// The program's one window: the input and output lists side by side, the
// buttons that fill, run and empty them, and the refresh timer that shows
// what a filter run has produced so far.
class CMainDlg : public QDialog {
    Q_OBJECT

public:
    // The window works on the engine's lists, the word lists, the settings
    // store and the tray icon object it is given; it owns none of them.
    CMainDlg(EngineState& engine, WordLists& words, ProfileStore& store, CSystemTray& tray,
             QWidget* parent = nullptr);
    // The same with a tray icon object of the window's own.
    CMainDlg(EngineState& engine, WordLists& words, ProfileStore& store, QWidget* parent = nullptr);
    // The window's end: the lists are saved for the next run's Prev List.
    ~CMainDlg() override;

    // Whether the window's end saves the lists (true unless set): false in a
    // second copy of the program, so that it does not replace the lists file
    // of the copy that was started first.
    void SetSavesLists(bool saves) { m_bSavesLists = saves; }
    bool SavesLists() const { return m_bSavesLists; }

    // The folder of the list files; GetProgramFolder() unless set (tests).
    void SetProgramFolder(const std::filesystem::path& folder) { m_programFolder = folder; }
    std::filesystem::path ProgramFolder() const;

    // The file of the user's presets (Save Preset...); none unless set, and
    // then only the built-in presets are offered.
    void SetPresetsFile(const std::filesystem::path& file) { m_presetsFile = file; }
    // Where Recent Files is kept: a store of its own, so that importing a
    // file leaves the settings file as it was; the settings store unless
    // set (tests).
    void SetRecentFilesStore(ProfileStore& store) { m_pRecentStore = &store; }

    // The message map: every button, menu item and posted command of the
    // window arrives here. Returns false for a command nobody handles yet.
    bool OnCommand(int nID);
    // Commands of the window menu (About).
    void OnSysCommand(int nID);
    // The About box, run modally.
    void OnAbout();

    // Filling the input list.
    void OnAddNames();
    void OnImportNames();
    // Imports each file into the input list in turn, as Import Names... does
    // with a chosen one (files dropped on the window, or named on the
    // command line).
    void ImportFiles(const QStringList& paths);
    // The window menu's Presets: the chosen preset's settings become the
    // settings, as if the user had set them in the dialogs; and Save
    // Preset..., which keeps the settings of the moment under a name.
    void OnPreset(int index);
    void OnSavePreset();
    // The window menu's Recent Files: the file is imported again; a file
    // that is gone is said so and taken off the list.
    void OnRecentFile(int index);
    // The settings dialogs.
    void OnFilterSetup();
    void OnProcessor();
    // The window menu's More Filters: the filters beyond Filter Setup's.
    void OnMoreFilters();
    // The window menu's Run Statistics: what the last finished run did.
    void OnRunStatistics();
    // The export menu and its items.
    void OnExportOutput();
    void OnCopyFullList();
    void OnCopySelected();
    void OnSaveAll();
    void OnSaveSelected();
    // The window menu's Save Input List...: the input list as Save All
    // writes the output list.
    void OnSaveInputList();
    // Ctrl+F: the find bar over the list that has the focus (the output
    // list when neither has, unless it is empty).
    void OnFind();
    // Looks for the text in the find bar's list from the row after the
    // focused one, going round to the top; selects and shows the row found.
    bool FindNext(const std::string& text);
    // F1: the user's guide, the installed copy or the source tree's.
    void OnHelpGuide();
    // The maker's web pages.
    void OnCheckForUpdates();
    void OnMoreSoftware();
    // The notification area: the Tray button and the "Minimize" setting send
    // the window there, the tray menu's Restore and the icon's double click
    // bring it back.
    void OnTrayButton();
    void OnMinimizeToTray();
    void OnTrayRestore();
    // The tray menu's Exit: ends the window like Close, through the busy check.
    void OnTrayExit();
    // The program is ended from outside (a signal, the end of the desktop
    // session): no question is asked, a running filter run is aborted, the
    // dialogs open over the window are closed, and the window ends as a close
    // does, its lists saved.
    void EndSession();

    void OnGo();
    // Whether Go goes on: asks, unless told not to, when the lookalikes filter
    // keeps names that tests before it may reject unseen.
    bool AskAboutTestsBeforeLookalikes(const FilterSettings& settings);
    void OnTimer(int nIDEvent);
    void OnPrevList();
    void OnDeleteSelectedInput();
    void OnDeleteSelectedOutput();
    void OnWipeInput();
    void OnWipeOutput();
    void OnCancel();
    void OnOK();

    // Row text requests of the input view (IDC_INPUT_LIST) and the output
    // view (IDC_OUTPUT_LIST).
    void OnGetDispInfo(int nCtrlId, int row, int column, std::string& text);

    CStyledListCtrl& InputView() const { return *m_pInputView; }
    CStyledListCtrl& OutputView() const { return *m_pOutputView; }
    QPushButton& GoButton() const { return *m_pGoButton; }
    QProgressBar& ProgressBar() const { return *m_pProgress; }
    // The context menu of the window (right-click anywhere in it, the lists
    // included, or the menu key); its items' keys work without it open.
    QMenu& WindowMenu() const { return *m_pWindowMenu; }
    // The find bar, once Ctrl+F has opened it.
    CFindDlg* FindBar() const { return m_pFindDlg; }
    // The last run that finished since the last Go; nothing before.
    const std::optional<CRunStatsDlg::Summary>& LastRun() const { return m_lastRun; }
    // The tooltip of an output row: the watch word the last run's lookalikes
    // filter found the name to look like; empty when it did not run.
    QString OutputRowToolTip(int row) const;

protected:
    void reject() override;  // Escape and the close box
    void accept() override;
    void timerEvent(QTimerEvent* event) override;
    void resizeEvent(QResizeEvent* event) override;
    void contextMenuEvent(QContextMenuEvent* event) override;
    // Files dropped anywhere on the window, the lists included, are imported.
    void dragEnterEvent(QDragEnterEvent* event) override;
    void dropEvent(QDropEvent* event) override;

private:
    // Where both constructors meet; no `tray` means the window's own.
    CMainDlg(EngineState& engine, WordLists& words, ProfileStore& store, CSystemTray* tray,
             QWidget* parent);

    bool DispatchCommand(int nID);
    // A filter run or an import is under way: the window may not end.
    bool IsBusy() const;
    // Empties the view's selection and repaints every row, for a list that
    // was emptied or replaced.
    void ResetView(CStyledListCtrl& view, size_t rows);
    // Sets the view's row count; the "#" column follows the largest row
    // number and the count above the list follows the rows.
    void SetRowCount(CStyledListCtrl& view, size_t rows, unsigned flags = 0);
    void FitColumns(CStyledListCtrl& view);
    void UpdateCountLabels();
    // Puts each count between the end of its list's caption and the list's
    // right edge, so that the two never overlap.
    void PlaceCountLabels();
    // Why Go starts no run, in the window's words.
    void ShowRunProblem(const RunProblem& problem);
    // Takes over the counts of the run that has just ended, and starts
    // working out the output list's figures.
    void TakeRunSummary();
    // Takes over the output list's figures once they are worked out.
    void TakeDistribution();
    // Called before anything changes the output list: figures still being
    // worked out are given up, as they would count a list that moves.
    void StopDistribution();
    // A run has ended (told by the run's thread, posted to this one).
    void OnRunEnded();
    void UpdateWindowMenu();
    void FillPresetsMenu(QMenu& menu);
    void FillRecentFilesMenu(QMenu& menu);
    // The built-in presets and the user's (told when their file is damaged).
    std::vector<Preset> AllPresets();
    void CreateControls();
    bool OnInitDialog();
    void SetupListView(CStyledListCtrl& view, const char* section);
    void SetupTrayIcon();
    bool AddTrayIcon();
    void OnDestroy();
    void ImportIntoInput(std::string_view text);
    void ImportFileIntoInput(const QString& path);
    void ExportOutput(bool selectedOnly, bool toFile);
    void DeleteSelected(CStyledListCtrl& view, ListId list);
    void Wipe(CStyledListCtrl& view, ListId list, const QString& question);
    // Lets go of a reject or keep set held for the next Go that the settings
    // no longer ask for.
    void DropStaleListSets();

    EngineState& m_engine;
    WordLists& m_words;
    ProfileStore& m_store;
    CSystemTray m_ownTray;  // used when none is given
    CSystemTray& m_tray;
    std::optional<std::filesystem::path> m_programFolder;
    std::optional<std::filesystem::path> m_presetsFile;
    ProfileStore* m_pRecentStore = nullptr;
    ProfileStore& RecentStore() { return m_pRecentStore ? *m_pRecentStore : m_store; }

    // The controls the window works with.
    QPushButton* m_pMoreSoftware = nullptr;
    QPushButton* m_pExportOutput = nullptr;
    QProgressBar* m_pProgress = nullptr;
    QPushButton* m_pGoButton = nullptr;
    CStyledListCtrl* m_pOutputView = nullptr;
    CStyledListCtrl* m_pInputView = nullptr;
    QIcon m_hIcon;

    QLabel* m_pInputCount = nullptr;
    QLabel* m_pOutputCount = nullptr;
    QLabel* m_pInputCaption = nullptr;
    QLabel* m_pOutputCaption = nullptr;
    std::unique_ptr<QMenu> m_pWindowMenu;
    std::unique_ptr<CMainLayout> m_pLayout;
    QSize m_templateSize;

    std::optional<CRunStatsDlg::Summary> m_lastRun;
    // The public suffix list of the last Go's settings, for the extensions.
    std::string m_runSuffixList;
    bool m_bRunLookalikes = false;  // the last Go's lookalikes filter was on
    // The last Go's tests, while it kept lookalikes (and no rewriting step
    // changed the names): the reason of a row is found again from its name
    // when asked for, as the matcher finds the same each time, so nothing is
    // kept per output name.
    std::shared_ptr<const FilterRules> m_lookalikeRules;
    OutputDistributionJob m_distributionJob;
    QPointer<CRunStatsDlg> m_pStatsDlg;  // while Run Statistics is open
    CFindDlg* m_pFindDlg = nullptr;      // made at the first Ctrl+F
    bool m_bFindInOutput = false;        // the list the find bar searches
    int m_nRefreshTimer = 0;
    bool m_bImporting = false;
    bool m_bSavesLists = true;
};

}  // namespace velkarn
