#include "gui/LarkspanApp.h"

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

CLarkspanApp::CLarkspanApp(int& argc, char** argv) : QApplication(argc, argv) {
    // The tray object is created here, empty, with the tray icon's feature.
}

CLarkspanApp::~CLarkspanApp() = default;

bool CLarkspanApp::InitInstance() {
    // The settings live below the organisation, in a key named after the
    // program file.
    setOrganizationName(QString::fromUtf8(settings::kOrganization.data(),
                                          static_cast<qsizetype>(settings::kOrganization.size())));
    setApplicationName(QFileInfo(applicationFilePath()).completeBaseName());
    GetProfileStore();

    CMainDlg dlg(g_engine, g_words, *m_pStore);
    dlg.exec();
    return false;
}

ProfileStore& CLarkspanApp::GetProfileStore() {
    if (!m_pStore)
        m_pStore = QtProfileStore::ForThisProgram();
    return *m_pStore;
}

}  // namespace velkarn
