#pragma once

#include <QRect>
#include <QSize>
#include <vector>

class QWidget;

namespace velkarn {

// Keeps the main window's controls in place when the window grows beyond its
// template size: the two lists share the extra width equally and take all the
// extra height; each other control moves with the list it belongs to, or with
// the right or the bottom edge. At the template size every control stands
// exactly where the template puts it.
class CMainLayout {
public:
    // How a control follows the extra width (dx) and height (dy).
    enum Anchor : unsigned {
        kFixed = 0,
        kMoveHalfX = 1,  // x + dx / 2: the output list's side
        kMoveX = 2,      // x + dx: the right edge
        kGrowHalfW = 4,  // width + dx / 2: the input list's share
        kGrowRestW = 8,  // width + (dx - dx / 2): the output list's share
        kGrowW = 16,     // width + dx: spans the window
        kMoveY = 32,     // y + dy: the bottom edge
        kGrowH = 64,     // height + dy: the lists
    };

    // The controls' template places are taken as they stand now, for a
    // window of this size.
    explicit CMainLayout(QSize templateSize) : m_template(templateSize) {}
    void Add(QWidget* widget, unsigned anchors);
    // Places every control for a window of this size (never below the template's).
    void Apply(QSize size) const;

    // Where a control of this template place goes in a window of this size.
    static QRect Place(const QRect& base, unsigned anchors, QSize templateSize, QSize size);

private:
    struct Item {
        QWidget* widget;
        QRect base;
        unsigned anchors;
    };
    QSize m_template;
    std::vector<Item> m_items;
};

}  // namespace velkarn
