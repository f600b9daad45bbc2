#pragma once

#include <string_view>

namespace velkarn {

// Puts the bytes on the clipboard as plain text, unchanged. False when there
// is no clipboard.
bool CopyTextToClipboard(std::string_view text);

}  // namespace velkarn
