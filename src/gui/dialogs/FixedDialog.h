#pragma once

#include <QDialog>
#include <span>

#include "gui/DialogBuilder.h"
#include "gui/Resource.h"

namespace velkarn {

// What a fixed dialog is built from: its identifier (which names the
// window), title and control template with the size in dialog units.
struct DialogFrame {
    res::ResourceId id;
    const char16_t* title;
    std::span<const ControlTemplate> controls;
    int width;
    int height;
};

// The frame the small dialogs share: a fixed box with a title bar, window
// menu and close box, built from its template, whose every way of closing
// (its buttons, Enter, Escape, the close box) runs the same closing steps
// first. A dialog that saves what it shows saves there, so nothing typed is
// lost whichever way the user leaves.
class CFixedDialog : public QDialog {
    Q_OBJECT

public:
    // The message map: every button and check box of the dialog arrives
    // here. Returns false for an identifier it does not know.
    virtual bool OnCommand(int nID) = 0;

protected:
    // How the ending is reported to the caller of exec(): the dialogs that
    // keep every change have no Cancel, so every way out ends them alike;
    // others end accepted by OK and rejected otherwise.
    enum class Ending { AlwaysClosed, AcceptedByOk };

    CFixedDialog(QWidget* parent, Ending ending);

    // Names the window, sets its frame and title and creates the controls;
    // their clicks arrive at OnCommand.
    void BuildFrame(const DialogFrame& frame);

    template <typename T>
    T* Control(res::ResourceId id) const {
        return CDialogBuilder::FindChild<T>(*this, id);
    }

    // The closing steps; the default has none.
    virtual void OnClosing() {}
    // Closes the dialog as its close button does.
    void CloseDialog();

    void reject() override;  // Escape, the close box and the dialog's Close
    void accept() override;  // Enter and OK

private:
    void End(int result);

    Ending m_ending;
};

}  // namespace velkarn
