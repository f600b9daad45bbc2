#include "gui/listctrl/Font.h"

#include <QFontMetrics>
#include <QGuiApplication>
#include <algorithm>
#include <cmath>

namespace velkarn {

namespace {

// The family bits of lfPitchAndFamily.
constexpr uint8_t kFamilyRoman = 0x10;
constexpr uint8_t kFamilySwiss = 0x20;
constexpr uint8_t kFamilyModern = 0x30;
constexpr uint8_t kFamilyScript = 0x40;
constexpr uint8_t kFamilyDecorative = 0x50;
constexpr uint8_t kFixedPitch = 1;

constexpr uint8_t kNonAntialiasedQuality = 3;
constexpr uint8_t kAntialiasedQuality = 4;

}  // namespace

bool CFont::CreateFontIndirect(const LogFont& lf) {
    DeleteObject();
    m_logFont = lf;
    m_font = FromLogFont(lf);
    return true;
}

void CFont::DeleteObject() {
    m_font.reset();
    m_logFont = LogFont{};
}

QFont CFont::GetQFont() const {
    return m_font ? *m_font : QGuiApplication::font();
}

QFont CFont::FromLogFont(const LogFont& lf) {
    QFont font = QGuiApplication::font();
    if (!lf.lfFaceName.empty())
        font.setFamily(
            QString::fromUtf8(lf.lfFaceName.data(), static_cast<qsizetype>(lf.lfFaceName.size())));
    switch (lf.lfPitchAndFamily & 0xF0) {
        case kFamilyRoman:
            font.setStyleHint(QFont::Serif);
            break;
        case kFamilySwiss:
            font.setStyleHint(QFont::SansSerif);
            break;
        case kFamilyModern:
            font.setStyleHint(QFont::TypeWriter);
            break;
        case kFamilyScript:
            font.setStyleHint(QFont::Cursive);
            break;
        case kFamilyDecorative:
            font.setStyleHint(QFont::Decorative);
            break;
        default:
            break;
    }
    if ((lf.lfPitchAndFamily & 0x03) == kFixedPitch)
        font.setFixedPitch(true);
    font.setWeight(lf.lfWeight <= 0 ? QFont::Normal
                                    : static_cast<QFont::Weight>(std::clamp(lf.lfWeight, 1, 1000)));
    font.setItalic(lf.lfItalic != 0);
    font.setUnderline(lf.lfUnderline != 0);
    font.setStrikeOut(lf.lfStrikeOut != 0);
    if (lf.lfQuality == kNonAntialiasedQuality)
        font.setStyleStrategy(QFont::NoAntialias);
    else if (lf.lfQuality >= kAntialiasedQuality)
        font.setStyleStrategy(QFont::PreferAntialias);

    if (lf.lfHeight < 0) {
        // The character height is what Qt calls the pixel size.
        font.setPixelSize(static_cast<int>(std::min<int64_t>(-int64_t{lf.lfHeight}, 4096)));
    } else if (lf.lfHeight > 0) {
        // A cell height includes the internal leading: scale the character
        // height so that ascent plus descent come out at the asked height.
        const int cell = std::min(lf.lfHeight, 4096);
        font.setPixelSize(cell);
        const int measured = QFontMetrics(font).height();
        if (measured > 0 && measured != cell)
            font.setPixelSize(
                std::max(1, static_cast<int>(std::lround(double(cell) * cell / double(measured)))));
    }
    if (lf.lfWidth > 0) {
        const int average = QFontMetrics(font).averageCharWidth();
        if (average > 0)
            font.setStretch(
                std::clamp(static_cast<int>(std::lround(100.0 * lf.lfWidth / average)), 1, 4000));
    }
    // lfEscapement and lfOrientation turn the text line: a list row is one
    // horizontal line of fixed height, so they are kept in the description
    // but not applied. The character set and precisions have no counterpart:
    // texts are drawn from Unicode.
    return font;
}

}  // namespace velkarn
