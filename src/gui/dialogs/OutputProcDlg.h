#pragma once

#include "core/filters/FilterSettings.h"
#include "gui/dialogs/FixedDialog.h"

class QCheckBox;
class QLineEdit;

namespace velkarn {

class ProfileStore;

// Edits how a run rewrites the names it lets through: qualifying before the
// tests, stripping the extension, and a fixed text added at the start or at
// the end. Every way of closing it, Enter included, writes its seven
// settings; they apply from the next Go.
class COutputProcDlg : public CFixedDialog {
    Q_OBJECT

public:
    // Reads the dialog's seven settings from the store.
    explicit COutputProcDlg(ProfileStore& store, QWidget* parent = nullptr);

    bool OnCommand(int nID) override;
    // The start line's "Add ": its edit follows the box.
    void OnAddAtStart();
    // The end line's "Add ": its edit and "but only if" follow the box.
    void OnAddAtEnd();

    // The values as the dialog last read them from its controls.
    const FilterSettings& Settings() const { return m_settings; }

protected:
    // "Close", Escape, the close box and Enter: the settings are written.
    void OnClosing() override;
    void keyPressEvent(QKeyEvent* event) override;

private:
    void CreateControls();
    void OnInitDialog();
    void ApplyStartRule();
    void ApplyEndRule();
    // Members into the controls, and the controls into the members.
    void LoadSettings();
    void SaveSettings();

    ProfileStore& m_store;
    FilterSettings m_settings;

    // The controls the dialog exchanges values with.
    QCheckBox* m_pAddAtEnd = nullptr;
    QCheckBox* m_pAddAtStart = nullptr;
    QCheckBox* m_pQualifyNames = nullptr;
    QCheckBox* m_pQualifyStartOnly = nullptr;
    QLineEdit* m_pEndWord = nullptr;
    QLineEdit* m_pStartWord = nullptr;
    QCheckBox* m_pStripTld = nullptr;
    QCheckBox* m_pAppendFullDomain = nullptr;
};

}  // namespace velkarn
