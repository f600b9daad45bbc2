#include "LarkspanApp.h"

#include <QFileInfo>

#include "MainDlg.h"
#include "QtProfileStore.h"
#include "storage/Settings.h"

namespace velkarn {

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

    CMainDlg dlg(*m_pStore);
    dlg.exec();
    return false;
}

ProfileStore& CLarkspanApp::GetProfileStore() {
    if (!m_pStore)
        m_pStore = QtProfileStore::ForThisProgram();
    return *m_pStore;
}

}  // namespace velkarn
