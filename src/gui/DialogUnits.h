#pragma once

#include <QFont>
#include <QRect>

namespace velkarn {

// Converts the dialog units of a dialog template to pixels for the dialog's
// font: a horizontal unit is a quarter of the font's average character width,
// a vertical unit an eighth of its height, so a template keeps its
// proportions with whatever font the platform gives the dialog.
class DialogUnits {
public:
    explicit DialogUnits(const QFont& font);

    int X(int du) const { return MulDiv(du, m_baseX, 4); }
    int Y(int du) const { return MulDiv(du, m_baseY, 8); }
    QRect ToPixels(int x, int y, int cx, int cy) const {
        return QRect(X(x), Y(y), X(x + cx) - X(x), Y(y + cy) - Y(y));
    }

    int BaseX() const { return m_baseX; }
    int BaseY() const { return m_baseY; }

private:
    // value * num / den, rounded to the nearest integer.
    static int MulDiv(int value, int num, int den);

    int m_baseX;
    int m_baseY;
};

}  // namespace velkarn
