#pragma once

#include "gui/dialogs/FixedDialog.h"

#include "gui/listctrl/Font.h"

namespace velkarn {

// The About box: product name, copyright line, co-brand name, notice and
// build date. Its template holds placeholders only; the product's texts are
// deciphered and put in their place when the box opens, so that none of
// them is readable in the program.
class CAboutDlg : public CFixedDialog {
    Q_OBJECT

public:
    explicit CAboutDlg(QWidget* parent = nullptr);
    ~CAboutDlg() override;

    void setVisible(bool visible) override;
    // OK ends the box; there is nothing to save.
    bool OnCommand(int nID) override;

    // Replaces the placeholder text of every static text among the dialog's
    // descendants by its branding text; other controls and other texts stay
    // as they are. Runs when the box is first shown.
    bool OnInitDialog();

    // The bold font of the product name.
    const CFont& ProductNameFont() const { return m_font; }

private:
    CFont m_font;
    bool m_bInitDone = false;
};

}  // namespace velkarn
