/*
 * Turns a table of control templates into child widgets of one dialog. Build fixes the dialog's
 * size, then for each template has Create make the widget, names it and places it in pixels worked
 * out from dialog units. Clicks on buttons and check boxes go to the dispatch function with the
 * control's id. The dialog is the parent of every widget made here and deletes them with itself.
 */
#include "gui/DialogBuilder.h"

#include <QCheckBox>
#include <QComboBox>
#include <QDialog>
#include <QFrame>
#include <QGroupBox>
#include <QLabel>
#include <QLineEdit>
#include <QPixmap>
#include <QProgressBar>
#include <QPushButton>
#include <QSpinBox>
#include <algorithm>

#include "gui/listctrl/StyledListCtrl.h"

namespace velkarn {

CDialogBuilder::CDialogBuilder(QDialog& dialog, CommandDispatch dispatch)
    : m_dialog(dialog), m_dispatch(std::move(dispatch)) {}

DialogUnits CDialogBuilder::Build(std::span<const ControlTemplate> controls, int width,
                                  int height) {
    // The units come from the dialog's font as it is now, so the font must be set before Build; a
    // later change does not move or resize the controls.
    const DialogUnits du(m_dialog.font());
    m_dialog.setFixedSize(du.X(width), du.Y(height));
    for (const ControlTemplate& t : controls) {
        QWidget* widget = Create(t);
        // The object name lets code find the control later, for example with findChild.
        widget->setObjectName(QString::fromLatin1(t.id.name));
        QRect r = du.ToPixels(t.x, t.y, t.cx, t.cy);
        // An etched line is two pixels thick whatever its template size.
        if (t.kind == ControlKind::EtchedHLine)
            r.setHeight(std::max(r.height(), 2));
        if (t.kind == ControlKind::EtchedVLine)
            r.setWidth(std::max(r.width(), 2));
        // An icon keeps the size of its picture, whatever its template size.
        if (t.kind == ControlKind::Icon)
            r.setSize(widget->sizeHint());
        widget->setGeometry(r);
    }
    return du;
}

QLabel* CDialogBuilder::NewLabel(const QString& text) {
    auto* label = new QLabel(text, &m_dialog);
    // A static text shows its characters as they are, never as markup: some
    // texts come from data.
    label->setTextFormat(Qt::PlainText);
    return label;
}

QWidget* CDialogBuilder::Create(const ControlTemplate& t) {
    const QString text = Text(t.text);
    const int id = t.id;
    switch (t.kind) {
        case ControlKind::PushButton:
        case ControlKind::DefPushButton: {
            auto* button = new QPushButton(text, &m_dialog);
            // With autoDefault, Enter presses the button that has the focus; the default button
            // answers when no such button has it.
            button->setAutoDefault(true);
            if (t.kind == ControlKind::DefPushButton)
                button->setDefault(true);
            // The lambda holds copies of the dispatch function and the id, so the builder may be
            // gone by the time of a click. With the dialog as context, the connection ends when
            // the dialog does.
            QObject::connect(button, &QPushButton::clicked, &m_dialog,
                             [dispatch = m_dispatch, id] { dispatch(id); });
            return button;
        }
        case ControlKind::Label:
            return NewLabel(text);
        case ControlKind::LabelRight: {
            QLabel* label = NewLabel(text);
            label->setAlignment(Qt::AlignRight | Qt::AlignVCenter);
            return label;
        }
        case ControlKind::LabelMultiline: {
            QLabel* label = NewLabel(text);
            label->setAlignment(Qt::AlignLeft | Qt::AlignTop);
            label->setWordWrap(true);
            return label;
        }
        case ControlKind::Icon: {
            auto* icon = new QLabel(&m_dialog);
            // For an icon the template's text is the picture's file name, not words to show.
            icon->setPixmap(QPixmap(text));
            return icon;
        }
        case ControlKind::Edit:
            return new QLineEdit(text, &m_dialog);
        case ControlKind::CheckBox: {
            auto* box = new QCheckBox(text, &m_dialog);
            // clicked, unlike toggled, is not sent when code calls setChecked, so filling in the
            // dialog dispatches nothing.
            QObject::connect(box, &QCheckBox::clicked, &m_dialog,
                             [dispatch = m_dispatch, id] { dispatch(id); });
            return box;
        }
        case ControlKind::DropList:
            // The template's text is not used here; the list starts empty and is for the caller to
            // fill.
            return new QComboBox(&m_dialog);
        case ControlKind::ListView:
            return new CStyledListCtrl(&m_dialog);
        case ControlKind::GroupBox:
            return new QGroupBox(text, &m_dialog);
        case ControlKind::EtchedHLine:
        case ControlKind::EtchedVLine: {
            auto* line = new QFrame(&m_dialog);
            line->setFrameShape(t.kind == ControlKind::EtchedHLine ? QFrame::HLine : QFrame::VLine);
            line->setFrameShadow(QFrame::Sunken);
            return line;
        }
        case ControlKind::Progress: {
            auto* progress = new QProgressBar(&m_dialog);
            progress->setRange(0, 100);
            progress->setValue(0);
            progress->setTextVisible(false);
            return progress;
        }
        case ControlKind::SpinBox:
            return new QSpinBox(&m_dialog);
    }
    // A kind outside the cases still gets a plain widget, since Build uses the result without a
    // null test.
    return new QWidget(&m_dialog);
}

}  // namespace velkarn
