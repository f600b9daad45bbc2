#pragma once

#include <cstdint>
#include <string>

namespace velkarn {

// A font described field by field, as the list appearance settings store it.
// Heights are in pixels: positive is the cell height (ascent plus descent),
// negative the character height, 0 the platform's default.
struct LogFont {
    int32_t lfHeight = 0;
    int32_t lfWidth = 0;        // average character width; 0 leaves it to font matching
    int32_t lfEscapement = 0;   // tenths of a degree
    int32_t lfOrientation = 0;  // tenths of a degree
    int32_t lfWeight = 0;       // 400 normal, 700 bold, 0 the platform's default
    uint8_t lfItalic = 0;
    uint8_t lfUnderline = 0;
    uint8_t lfStrikeOut = 0;
    uint8_t lfCharSet = 0;
    uint8_t lfOutPrecision = 0;
    uint8_t lfClipPrecision = 0;
    uint8_t lfQuality = 0;
    uint8_t lfPitchAndFamily = 0;
    std::string lfFaceName;  // at most kMaxFaceName bytes

    static constexpr size_t kMaxFaceName = 31;
};

}  // namespace velkarn
