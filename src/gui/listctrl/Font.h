#pragma once

#include <QFont>
#include <optional>

#include "gui/listctrl/LogFont.h"

namespace velkarn {

// A font made from a font description, which it keeps: the row height of a
// list follows the description's height, not what font matching made of it.
class CFont {
public:
    // Makes the font; any font held before is let go first.
    bool CreateFontIndirect(const LogFont& lf);
    void DeleteObject();

    bool IsNull() const { return !m_font.has_value(); }
    // The font made; the application's font while none is held.
    QFont GetQFont() const;
    const LogFont& GetLogFont() const { return m_logFont; }

    // What font matching makes of a description on this platform.
    static QFont FromLogFont(const LogFont& lf);

private:
    std::optional<QFont> m_font;
    LogFont m_logFont;
};

}  // namespace velkarn
