#include <QApplication>
#include <QFileInfo>

#include "MainDlg.h"

int main(int argc, char* argv[]) {
    QApplication app(argc, argv);
    // The application name is the program file's base name.
    QApplication::setOrganizationName(QStringLiteral("Quorvel Technologies"));
    QApplication::setApplicationName(QFileInfo(QApplication::applicationFilePath()).completeBaseName());
    velkarn::CMainDlg dlg;
    dlg.exec();
    return 0;
}
