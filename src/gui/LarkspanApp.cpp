#include "gui/LarkspanApp.h"

#include <QDialog>
#include <QEventLoop>
#include <QFileInfo>
#include <QSessionManager>
#include <QTimer>

#include "core/list/WordLists.h"
#include "core/storage/Presets.h"
#include "core/storage/Settings.h"
#include "core/workspace/EngineState.h"
#include "gui/Branding.h"
#include "gui/MainDlg.h"
#include "platform/CopyLock.h"
#include "platform/EndSignals.h"
#include "platform/MessageBox.h"
#include "platform/ProgramFolder.h"
#include "platform/QtProfileStore.h"

namespace velkarn {

// The program's one engine (the input and output lists and the filter run)
// and its word lists. Only the application object names them; every window
// is handed what it uses.
EngineState g_engine;
WordLists g_words;

CLarkspanApp::CLarkspanApp(int& argc, char** argv) : QApplication(argc, argv) {}

CLarkspanApp::~CLarkspanApp() = default;

bool CLarkspanApp::InitInstance(const std::vector<std::string>& files) {
    // The settings live below the organisation, in a key named after the
    // program file.
    setOrganizationName(QString::fromUtf8(settings::kOrganization.data(),
                                          static_cast<qsizetype>(settings::kOrganization.size())));
    setApplicationName(QFileInfo(applicationFilePath()).completeBaseName());
    GetProfileStore();

    // Two copies over one lists file would each save their own lists at
    // close, the last one over the other's: only the first copy saves.
    const CopyLock lock(GetProgramFolder());
    CMainDlg dlg(g_engine, g_words, *m_pStore, m_tray);
    // The user's presets and the recent files are kept beside the settings,
    // each in a file of its own.
    std::unique_ptr<QtProfileStore> recentStore;
    if (auto* store = dynamic_cast<QtProfileStore*>(m_pStore.get())) {
        dlg.SetPresetsFile(ToPath(store->Folder()) / presets::kUserPresetsFileName);
        recentStore = QtProfileStore::ForIniFile(
            store->Folder() + QStringLiteral("/") +
            QString::fromUtf8(settings::kRecentFilesFileName.data(),
                              static_cast<qsizetype>(settings::kRecentFilesFileName.size())));
        dlg.SetRecentFilesStore(*recentStore);
    }
    if (!lock.IsOwner()) {
        dlg.SetSavesLists(false);
        // Said over the window once it is up, where a signal still ends the
        // program as it ends the window.
        QTimer::singleShot(0, &dlg, [&dlg] {
            ShowMessageBox(&dlg,
                           QStringLiteral("Another copy of %1 is running. This copy will not save "
                                          "its lists when it closes, so that they do not replace "
                                          "the lists of the other copy.")
                               .arg(ProductNameText()));
        });
    }
    if (!files.empty()) {
        QStringList paths;
        for (const std::string& file : files)
            paths << QFileInfo(QString::fromLocal8Bit(file.c_str())).absoluteFilePath();
        // Once the window is up, so that the import's progress stands over it.
        QTimer::singleShot(0, &dlg, [&dlg, paths] { dlg.ImportFiles(paths); });
    }
    RunMainWindow(dlg);
    return false;
}

int CLarkspanApp::RunMainWindow(CMainDlg& dlg) {
    // Ended by a kill, a closed terminal or a logout, the program would
    // otherwise go without saving the lists.
    EndSignals endSignals;
    connect(&endSignals, &EndSignals::Received, &dlg, [&dlg](int) { dlg.EndSession(); });
    const QMetaObject::Connection sessionEnd =
        connect(qApp, &QGuiApplication::commitDataRequest, &dlg,
                [&dlg](QSessionManager&) { dlg.EndSession(); });
    const int result = RunModal(dlg);
    disconnect(sessionEnd);
    return result;
}

int CLarkspanApp::RunModal(QDialog& dlg) {
    // QDialog::exec() ends its run as soon as the dialog is hidden; the run
    // here ends only when the dialog does (accept, reject, done).
    QEventLoop loop;
    connect(&dlg, &QDialog::finished, &loop, &QEventLoop::quit);
    dlg.setModal(true);
    dlg.show();
    loop.exec(QEventLoop::DialogExec);
    return dlg.result();
}

ProfileStore& CLarkspanApp::GetProfileStore() {
    if (!m_pStore)
        m_pStore = QtProfileStore::ForThisProgram();
    return *m_pStore;
}

}  // namespace velkarn
