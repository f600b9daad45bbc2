#pragma once

#include <QDialog>
#include <QPointer>
#include <cstdint>

class QLabel;
class QProgressBar;
class QPushButton;

namespace velkarn {

// A small modeless window that a long loop on the user-interface thread shows
// while it works. The loop asks IsCancelled between steps, which also lets the
// pending events through, so the program stays painted and responsive. While
// the dialog exists its owner window takes no input (it is modal), though its
// controls are not drawn disabled.
class CProgressDlg : public QDialog {
    Q_OBJECT

public:
    // An empty caption gives the program's name (ProductNameText).
    explicit CProgressDlg(const QString& caption = {});
    ~CProgressDlg() override;

    // Disables the owner (the given parent, or else the window the user is
    // working in) when it is enabled, then shows the dialog.
    bool Create(QWidget* parent = nullptr);
    void DestroyWindow();

    void SetStatusText(const QString& text);
    // Lets pending events through without waiting, then reports whether Cancel
    // was pressed since the last question; each press is reported once.
    bool IsCancelled();

    QProgressBar* Bar() const { return m_bar; }
    QWidget* Owner() const { return m_owner; }

    // Cancel, Escape, Enter and the close box only note the request; the dialog
    // stays until its creator destroys it. OK does nothing.
    void accept() override {}
    void reject() override;

protected:
    void closeEvent(QCloseEvent* event) override;

private:
    void OnInitDialog();
    void DispatchPendingMessages();

    QProgressBar* m_bar = nullptr;
    QLabel* m_status = nullptr;
    QString m_caption;
    int32_t m_nRangeLow = 0;
    int32_t m_nRangeHigh = 100;
    int32_t m_nStepSize = 10;
    bool m_bCancelPressed = false;

    QPointer<QWidget> m_owner;
    bool m_bCreated = false;
};

}  // namespace velkarn
