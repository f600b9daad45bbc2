#include "gui/LarkspanApp.h"

#include <QDialog>
#include <QEventLoop>
#include <QFileInfo>

#include "core/engine/EngineState.h"
#include "core/engine/WordLists.h"
#include "core/storage/Settings.h"
#include "gui/MainDlg.h"
#include "platform/QtProfileStore.h"

namespace velkarn {

// The program's one engine (the input and output lists and the filter run)
// and its word lists. Only the application object names them; every window
// is handed what it uses.
EngineState g_engine;
WordLists g_words;

CLarkspanApp::CLarkspanApp(int& argc, char** argv) : QApplication(argc, argv) {}

CLarkspanApp::~CLarkspanApp() = default;

bool CLarkspanApp::InitInstance() {
    // The settings live below the organisation, in a key named after the
    // program file.
    setOrganizationName(QString::fromUtf8(settings::kOrganization.data(),
                                          static_cast<qsizetype>(settings::kOrganization.size())));
    setApplicationName(QFileInfo(applicationFilePath()).completeBaseName());
    GetProfileStore();

    CMainDlg dlg(g_engine, g_words, *m_pStore, m_tray);
    RunModal(dlg);
    return false;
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
