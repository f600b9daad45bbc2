#pragma once

#include <QString>
#include <string_view>

// The product's branding texts as the windows show them. The texts are bytes,
// deciphered afresh at every call; a window reads them as UTF-8.

namespace velkarn {

QString BrandingText(std::string_view bytes);

// The product name: the About box's title line, the first part of the main
// window's caption and the tray icon's tooltip.
QString ProductNameText();

// The main window's caption: the product name, " [", the co-brand name, "]".
QString MainWindowCaption();

}  // namespace velkarn
