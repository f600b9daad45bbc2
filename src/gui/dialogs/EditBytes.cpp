/*
 * Converts a setting's bytes to the text of an edit and back; GetEditBytes needs the same bytes
 * that SetEditBytes was given.
 */
#include "gui/dialogs/EditBytes.h"

#include <QByteArray>
#include <QLineEdit>
#include <QString>

namespace velkarn {

namespace {
QString Decode(const std::string& bytes) {
    return QString::fromUtf8(bytes.data(), static_cast<qsizetype>(bytes.size()));
}
}  // namespace

void SetEditBytes(QLineEdit& edit, const std::string& bytes) {
    edit.setText(Decode(bytes));
}

std::string GetEditBytes(const QLineEdit& edit, const std::string& shown) {
    const QString text = edit.text();
    // Encoding again would alter invalid input: a lone byte E9 shows as U+FFFD, which encodes as
    // EF BF BD.
    if (text == Decode(shown))
        return shown;
    const QByteArray bytes = text.toUtf8();
    return std::string(bytes.constData(), static_cast<size_t>(bytes.size()));
}

}  // namespace velkarn
