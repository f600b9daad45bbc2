#pragma once

#include <string>

class QLineEdit;

namespace velkarn {

// The text of a one-line edit as the bytes of a setting. The bytes are shown
// decoded as UTF-8; text the user left as it was shown gives back the very
// bytes it was shown from, so a value that is not valid UTF-8 survives a
// dialog that did not touch it.
void SetEditBytes(QLineEdit& edit, const std::string& bytes);
std::string GetEditBytes(const QLineEdit& edit, const std::string& shown);

}  // namespace velkarn
