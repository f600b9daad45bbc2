#pragma once

#include <QDialog>
#include <functional>
#include <string>

class QLabel;
class QLineEdit;
class QPushButton;

namespace velkarn {

// The window's find bar, a small dialog that stays open beside the window:
// a text and Find Next. Each Find Next asks the window to look for the text
// from the row after the one last found, and says under the text when there
// is no (further) row that holds it.
class CFindDlg : public QDialog {
    Q_OBJECT

public:
    // Looks for the text (UTF-8) in the window's list; true when a row was
    // found (and shown).
    using FindNext = std::function<bool(const std::string& text)>;

    CFindDlg(FindNext findNext, QWidget* parent = nullptr);

    // Names the list searched in the caption ("Find in Output List").
    void SetListName(const QString& name);
    // Starts with the text chosen, ready to be typed over.
    void Activate();
    void OnFindNext();

    QLineEdit& TextEdit() const { return *m_pText; }
    QLabel& Note() const { return *m_pNote; }

private:
    FindNext m_findNext;
    QLineEdit* m_pText = nullptr;
    QLabel* m_pNote = nullptr;
};

}  // namespace velkarn
