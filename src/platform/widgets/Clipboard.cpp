#include "platform/widgets/Clipboard.h"

#include <QByteArray>
#include <QClipboard>
#include <QGuiApplication>
#include <QMimeData>

namespace velkarn {

bool CopyTextToClipboard(std::string_view text) {
    QClipboard* clipboard = QGuiApplication::clipboard();
    if (!clipboard)
        return false;
    // The bytes go as they are: a name that is not valid UTF-8 must come back
    // out of the clipboard as the same bytes.
    auto* data = new QMimeData;
    data->setData(QStringLiteral("text/plain"),
                  QByteArray(text.data(), static_cast<qsizetype>(text.size())));
    clipboard->setMimeData(data);
    return true;
}

}  // namespace velkarn
