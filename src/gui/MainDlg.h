#pragma once

#include <QDialog>

namespace velkarn {

// The program's one main window.
class CMainDlg : public QDialog {
    Q_OBJECT

public:
    explicit CMainDlg(QWidget* parent = nullptr);
};

}  // namespace velkarn
