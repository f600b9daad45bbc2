/*
 * Builds a ListAppearance from one section of the settings store, reading value by value. Nothing
 * is kept or written back, so a later change in the store shows only after another Load(). No
 * ranges are checked here; MeasureItem() in the list and CFont::FromLogFont() limit the heights
 * where they use them.
 */
#include "gui/listctrl/ListAppearance.h"

#include "core/storage/Settings.h"

namespace velkarn {

ListAppearance ListAppearance::Load(const ProfileStore& store, std::string_view section) {
    using namespace settings;
    // The cast keeps all 32 bits, even of a number read as negative.
    auto color = [&](const SettingDef& def) {
        return static_cast<ColorRef>(ReadInt(store, def, section));
    };
    // Keeps the low eight bits: 256 becomes 0 and -1 becomes 255.
    auto byte = [&](const SettingDef& def) {
        return static_cast<uint8_t>(ReadInt(store, def, section) & 0xFF);
    };
    ListAppearance a;
    a.m_crRow1 = color(kRowColor1);
    a.m_crRow2 = color(kRowColor2);
    a.m_crRow3 = color(kRowColor3);
    a.m_nRowHeight = ReadInt(store, kRowHeight, section);
    LogFont& lf = a.m_lf;
    lf.lfHeight = ReadInt(store, kFontHeight, section);
    lf.lfWidth = ReadInt(store, kFontWidth, section);
    lf.lfEscapement = ReadInt(store, kFontEscapement, section);
    lf.lfOrientation = ReadInt(store, kFontOrientation, section);
    lf.lfWeight = ReadInt(store, kFontWeight, section);
    lf.lfItalic = byte(kFontItalic);
    lf.lfUnderline = byte(kFontUnderline);
    lf.lfStrikeOut = byte(kFontStrikeOut);
    lf.lfCharSet = byte(kFontCharSet);
    lf.lfOutPrecision = byte(kFontOutPrecision);
    lf.lfClipPrecision = byte(kFontClipPrecision);
    lf.lfQuality = byte(kFontQuality);
    lf.lfPitchAndFamily = byte(kFontPitchAndFamily);
    lf.lfFaceName = ReadString(store, kFontFaceName, section);
    // The description holds a face name of 31 bytes at most.
    if (lf.lfFaceName.size() > LogFont::kMaxFaceName)
        lf.lfFaceName.resize(LogFont::kMaxFaceName);
    a.m_crText = color(kFontColor);
    a.m_crText1 = color(kTextColor1);
    a.m_crText2 = color(kTextColor2);
    return a;
}

}  // namespace velkarn
