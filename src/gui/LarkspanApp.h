#pragma once

#include <QApplication>
#include <memory>
#include <string>
#include <vector>

#include "gui/tray/SystemTray.h"

class QDialog;

namespace velkarn {
class CMainDlg;
}

namespace velkarn {

class ProfileStore;

// The application object: names the settings root, runs the main window and
// ends the program when the window ends.
class CLarkspanApp : public QApplication {
    Q_OBJECT

public:
    CLarkspanApp(int& argc, char** argv);
    ~CLarkspanApp() override;

    // Runs the main window to its end. Always false: the program ends when
    // the window does, without a message loop of the application's own.
    // The files named are imported into the input list once it is open.
    bool InitInstance(const std::vector<std::string>& files = {});

    // The user's settings store of this program.
    ProfileStore& GetProfileStore();

    // Shows the dialog modally and returns its result once it has ended.
    // Unlike QDialog::exec(), the run goes on while the dialog is hidden (the
    // main window in the notification area).
    static int RunModal(QDialog& dlg);
    // RunModal for the main window, which is also ended, its lists saved,
    // by SIGTERM, SIGHUP and the end of the desktop session.
    static int RunMainWindow(CMainDlg& dlg);

private:
    std::unique_ptr<ProfileStore> m_pStore;
    // Created empty; the main window sets up its icon, which goes with it at
    // the end of the program.
    CSystemTray m_tray;
};

}  // namespace velkarn
