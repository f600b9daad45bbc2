/*
 * Cuts a cell text into pieces at its angle-bracket tags, giving each piece the pen chosen by the
 * tag just before it. The splitter passes what lies between the brackets to the tag reader, then
 * goes on after the closing one. A tag is dropped from the text even when it is not understood.
 */
#include "gui/listctrl/TaggedText.h"

namespace velkarn {

namespace {

int HexDigit(QChar c) {
    const char16_t u = c.unicode();
    if (u >= u'0' && u <= u'9')
        return u - u'0';
    if (u >= u'a' && u <= u'f')
        return u - u'a' + 10;
    if (u >= u'A' && u <= u'F')
        return u - u'A' + 10;
    return -1;
}

bool ParseHexByte(QChar hi, QChar lo, int& value) {
    const int h = HexDigit(hi);
    const int l = HexDigit(lo);
    if (h < 0 || l < 0)
        return false;
    // "1F" gives 1 * 16 + 15 = 31.
    value = h * 16 + l;
    return true;
}

void ReadTag(QStringView tag, TaggedPiece& next) {
    if (tag.size() == 7 && tag[0] == QLatin1Char('#')) {
        int red = 0;
        int green = 0;
        int blue = 0;
        // All three pairs must parse before the pen changes; one bad digit leaves the piece its
        // default pen.
        if (ParseHexByte(tag[1], tag[2], red) && ParseHexByte(tag[3], tag[4], green) &&
            ParseHexByte(tag[5], tag[6], blue)) {
            next.pen = TaggedPiece::Pen::Rgb;
            next.rgb = MakeColorRef(red, green, blue);
        }
    } else if (tag.size() == 3 && tag[0] == QLatin1Char('#') && tag[1] == QLatin1Char('!')) {
        const QChar status = tag[2];
        next.pen = status == QLatin1Char('0')   ? TaggedPiece::Pen::Text
                   : status == QLatin1Char('1') ? TaggedPiece::Pen::Text1
                   : status == QLatin1Char('2') ? TaggedPiece::Pen::Text2
                                                : TaggedPiece::Pen::Highlight;
    }
}

}  // namespace

std::vector<TaggedPiece> SplitTaggedText(QStringView text) {
    std::vector<TaggedPiece> pieces;
    TaggedPiece next;
    for (;;) {
        // Text ending right after a tag adds no further piece.
        if (text.isEmpty())
            return pieces;
        const qsizetype open = text.indexOf(QLatin1Char('<'));
        if (open < 0) {
            next.text = text;
            pieces.push_back(next);
            return pieces;
        }
        // Empty when the text starts with a tag, yet still pushed.
        next.text = text.left(open);
        next.beforeTag = true;
        pieces.push_back(next);
        // Pens do not carry over, so an unknown tag also ends the previous colour.
        next = TaggedPiece{};

        const QStringView rest = text.mid(open + 1);
        const qsizetype close = rest.indexOf(QLatin1Char('>'));
        if (close < 0)
            return pieces;  // an unclosed tag hides the rest of the cell
        ReadTag(rest.left(close), next);
        text = rest.mid(close + 1);
    }
}

}  // namespace velkarn
