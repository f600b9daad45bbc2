/*
 * Hands the core branding strings to the windows as QString; the caption is joined as bytes first,
 * so names and brackets are decoded in one pass.
 */
#include "gui/Branding.h"

#include <string>

#include "core/branding/BrandingTexts.h"

namespace velkarn {

QString BrandingText(std::string_view bytes) {
    return QString::fromUtf8(bytes.data(), static_cast<qsizetype>(bytes.size()));
}

QString ProductNameText() {
    return BrandingText(branding::GetProductName());
}

QString MainWindowCaption() {
    const std::string caption =
        branding::GetProductName() + " [" + branding::GetCoBrandName() + "]";
    return BrandingText(caption);
}

}  // namespace velkarn
