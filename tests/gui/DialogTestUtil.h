#pragma once

#include <gtest/gtest.h>

#include <QCheckBox>
#include <QDialog>
#include <QFontMetrics>
#include <QGroupBox>
#include <QLabel>
#include <QLineEdit>
#include <QPushButton>
#include <string>
#include <string_view>
#include <vector>

#include "../core/RecordingStore.h"
#include "core/storage/MemoryProfileStore.h"
#include "gui/Resource.h"

namespace velkarn::test {

inline QString Name(res::ResourceId id) {
    return QString::fromLatin1(id.name);
}

// The dialog's own controls, in creation (tab) order.
inline std::vector<QWidget*> DirectChildWidgets(const QWidget& parent) {
    std::vector<QWidget*> widgets;
    for (QObject* child : parent.children())
        if (auto* w = qobject_cast<QWidget*>(child))
            widgets.push_back(w);
    return widgets;
}

// The widgets that take the focus with Tab, in the order Tab visits them,
// starting from the first.
inline std::vector<QString> TabOrder(QWidget* first) {
    std::vector<QString> order;
    QWidget* w = first;
    do {
        // A spin box and its line edit (which hands the focus on to it) are
        // one stop.
        const bool proxy = w->parentWidget() && w->focusProxy() == w->parentWidget();
        if ((w->focusPolicy() & Qt::TabFocus) && !proxy)
            order.push_back(w->objectName());
        w = w->nextInFocusChain();
    } while (w != first);
    return order;
}

// Every control lies inside the dialog, shows its whole text, and overlaps no
// other control; a group box holds a control wholly, below its title, or not
// at all.
inline void ExpectLaidOutCleanly(const QDialog& dlg) {
    const std::vector<QWidget*> widgets = DirectChildWidgets(dlg);
    for (QWidget* w : widgets) {
        const QString name = w->objectName();
        const QRect r = w->geometry();
        EXPECT_TRUE(dlg.rect().contains(r)) << name.toStdString();
        const QFontMetrics fm(w->font());
        if (auto* label = qobject_cast<QLabel*>(w)) {
            // A wrapped label has no single right width, so its height is asked for at the width
            // it was given.
            if (label->wordWrap()) {
                EXPECT_LE(label->heightForWidth(r.width()), r.height()) << name.toStdString();
            } else {
                EXPECT_LE(label->sizeHint().width(), r.width()) << name.toStdString();
                EXPECT_LE(label->sizeHint().height(), r.height()) << name.toStdString();
            }
        } else if (auto* box = qobject_cast<QCheckBox*>(w)) {
            EXPECT_LE(box->sizeHint().width(), r.width()) << name.toStdString();
            EXPECT_LE(box->sizeHint().height(), r.height() + 2) << name.toStdString();
        } else if (auto* button = qobject_cast<QPushButton*>(w)) {
            // Leaves 8 pixels for the button's border: a text 40 pixels wide needs a button of at
            // least 48.
            EXPECT_LE(fm.horizontalAdvance(button->text()) + 8, r.width()) << name.toStdString();
            EXPECT_LE(fm.height() + 4, r.height()) << name.toStdString();
        } else if (auto* edit = qobject_cast<QLineEdit*>(w)) {
            EXPECT_LE(edit->minimumSizeHint().height(), r.height()) << name.toStdString();
        } else if (auto* group = qobject_cast<QGroupBox*>(w)) {
            EXPECT_LE(fm.horizontalAdvance(group->title()) + 16, r.width()) << name.toStdString();
        }
    }
    // Starting j at i + 1 visits each pair once and never compares a control with itself.
    for (size_t i = 0; i < widgets.size(); ++i) {
        for (size_t j = i + 1; j < widgets.size(); ++j) {
            QWidget* a = widgets[i];
            QWidget* b = widgets[j];
            const std::string names =
                a->objectName().toStdString() + " / " + b->objectName().toStdString();
            auto* ga = qobject_cast<QGroupBox*>(a);
            auto* gb = qobject_cast<QGroupBox*>(b);
            if (ga || gb) {
                // If both are group boxes, the one created first counts as the holder and the
                // other must lie inside it or apart from it.
                QGroupBox* group = ga ? ga : gb;
                QWidget* other = ga ? b : a;
                const QRect g = group->geometry();
                const QRect o = other->geometry();
                // Rectangles that merely touch do not intersect, so neighbours may share an edge.
                if (!g.intersects(o))
                    continue;
                EXPECT_TRUE(g.contains(o)) << names;
                EXPECT_GE(o.top(), g.top() + QFontMetrics(group->font()).height()) << names;
            } else {
                EXPECT_FALSE(a->geometry().intersects(b->geometry())) << names;
            }
        }
    }
}

}  // namespace velkarn::test
