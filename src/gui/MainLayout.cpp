/*
 * Each control's new place is worked out from its recorded rectangle, not from its current one, so
 * repeated resizing adds up no rounding errors.
 */
#include "gui/MainLayout.h"

#include <QWidget>
#include <algorithm>

namespace velkarn {

void CMainLayout::Add(QWidget* widget, unsigned anchors) {
    // Reads the geometry now, so controls must be added before the first Apply moves them. The
    // widget must outlive the later Apply calls.
    m_items.push_back({widget, widget->geometry(), anchors});
}

QRect CMainLayout::Place(const QRect& base, unsigned anchors, QSize templateSize, QSize size) {
    const int dx = std::max(0, size.width() - templateSize.width());
    const int dy = std::max(0, size.height() - templateSize.height());
    QRect r = base;
    if (anchors & kMoveHalfX)
        r.translate(dx / 2, 0);
    if (anchors & kMoveX)
        r.translate(dx, 0);
    if (anchors & kMoveY)
        r.translate(0, dy);
    if (anchors & kGrowHalfW)
        r.setWidth(r.width() + dx / 2);
    // Takes what dx / 2 leaves over: for dx = 5 one share is 2 and the other 3, so no pixel is
    // lost.
    if (anchors & kGrowRestW)
        r.setWidth(r.width() + dx - dx / 2);
    if (anchors & kGrowW)
        r.setWidth(r.width() + dx);
    if (anchors & kGrowH)
        r.setHeight(r.height() + dy);
    return r;
}

void CMainLayout::Apply(QSize size) const {
    for (const Item& item : m_items)
        item.widget->setGeometry(Place(item.base, item.anchors, m_template, size));
}

}  // namespace velkarn
