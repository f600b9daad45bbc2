#pragma once

#include <QString>
#include <QWidget>
#include <functional>
#include <span>

#include "gui/DialogUnits.h"
#include "gui/Resource.h"

class QDialog;
class QLabel;

namespace velkarn {

class CStyledListCtrl;

// The kinds of control a dialog template holds.
enum class ControlKind {
    PushButton,
    DefPushButton,  // the button Enter presses
    Label,
    LabelRight,      // a static text aligned to the right of its box
    LabelMultiline,  // a static text of several lines: words wrap, lines start at the top
    Icon,            // a picture at its own size; the text names the image resource
    Edit,            // one line, scrolling horizontally
    CheckBox,
    DropList,  // a combo box to choose one of its items from, filled by its owner
    ListView,  // a CStyledListCtrl, filled by its owner
    GroupBox,
    EtchedHLine,
    EtchedVLine,
    Progress,
    SpinBox,  // a number with arrows, its range and special value set by its owner
};

// One control of a dialog template: its kind, identifier (which also names
// its widget), text, and place in dialog units.
struct ControlTemplate {
    ControlKind kind;
    res::ResourceId id;
    const char16_t* text;
    int x, y, cx, cy;
};

// Builds a dialog from its template: creates the controls in table order
// (which is also the tab order), names each widget after its identifier,
// places it in dialog units of the dialog's font, and sends every button and
// check box click to one command dispatch, the window's message map. The
// builder itself may go once the controls exist: each control keeps its own
// copy of the dispatch.
class CDialogBuilder {
public:
    using CommandDispatch = std::function<void(int nID)>;

    CDialogBuilder(QDialog& dialog, CommandDispatch dispatch);

    // Sets the fixed size of the dialog (in dialog units) and creates the
    // controls. Returns the conversion used, for controls placed by hand.
    DialogUnits Build(std::span<const ControlTemplate> controls, int width, int height);

    // The widget of a control, by identifier; nullptr if there is none of that type.
    template <typename T>
    T* Find(res::ResourceId id) const {
        return FindChild<T>(m_dialog, id);
    }
    template <typename T>
    static T* FindChild(const QWidget& parent, res::ResourceId id);

    static QString Text(const char16_t* text) { return QString::fromUtf16(text); }

private:
    QWidget* Create(const ControlTemplate& t);
    QLabel* NewLabel(const QString& text);

    QDialog& m_dialog;
    CommandDispatch m_dispatch;
};

template <typename T>
T* CDialogBuilder::FindChild(const QWidget& parent, res::ResourceId id) {
    return parent.findChild<T*>(QString::fromLatin1(id.name), Qt::FindDirectChildrenOnly);
}

}  // namespace velkarn
