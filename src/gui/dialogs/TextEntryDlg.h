#pragma once

#include <QDialog>
#include <string>

class QGroupBox;
class QPlainTextEdit;

namespace velkarn {

// Collects a block of typed or pasted text: domain names for the input list,
// or words for a word list. The caller splits the text into names.
class CTextEntryDlg : public QDialog {
    Q_OBJECT

public:
    explicit CTextEntryDlg(QWidget* parent = nullptr);

    void setVisible(bool visible) override;
    void accept() override;

    QGroupBox* Prompt() const { return m_prompt; }
    QPlainTextEdit* Edit() const { return m_edit; }

    bool m_bWords = false;  // show the words prompt instead of the domain-names one
    std::string m_strText;  // the text's bytes, lines separated by CR LF

private:
    void OnInitDialog();

    QGroupBox* m_prompt = nullptr;
    QPlainTextEdit* m_edit = nullptr;
    bool m_bInitDone = false;
};

}  // namespace velkarn
