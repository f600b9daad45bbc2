#pragma once

#include <QStringView>
#include <vector>

#include "gui/listctrl/ColorRef.h"

namespace velkarn {

// A cell text cut at its colour tags. "<#RRGGBB>" sets that colour, "<#!0>"
// the list's text colour, "<#!1>" and "<#!2>" its two tag colours; any other
// tag is dropped; an unclosed tag hides the rest of the cell.
struct TaggedPiece {
    enum class Pen {
        Keep,       // no tag before this piece, or one that changes nothing
        Rgb,        // rgb holds the colour
        Text,       // <#!0>
        Text1,      // <#!1>
        Text2,      // <#!2>
        Highlight,  // <#!n> for another n: only the highlight colour applies
    };
    Pen pen = Pen::Keep;  // the change made before the piece is drawn
    ColorRef rgb = 0;
    QStringView text;
    bool beforeTag = false;  // drawn from the left, and the next piece follows it
};

std::vector<TaggedPiece> SplitTaggedText(QStringView text);

}  // namespace velkarn
