/*
 * Checks that copied text reaches the clipboard byte for byte, tabs and line ends included.
 */
#include <gtest/gtest.h>

#include <QClipboard>
#include <QGuiApplication>
#include <QMimeData>
#include <string>

#include "platform/widgets/Clipboard.h"

TEST(Clipboard, TheBytesArriveUnchangedAsPlainText) {
    // Neither \xE9 byte is valid UTF-8 here, so a decoding step on the way would change it.
    const std::string text("a.com\t\r\n\xE9t\xE9.com\t\r\n");
    ASSERT_TRUE(velkarn::CopyTextToClipboard(text));
    const QMimeData* data = QGuiApplication::clipboard()->mimeData();
    ASSERT_NE(data, nullptr);
    EXPECT_TRUE(data->hasText());
    EXPECT_EQ(data->data(QStringLiteral("text/plain")),
              QByteArray(text.data(), static_cast<qsizetype>(text.size())));

    ASSERT_TRUE(velkarn::CopyTextToClipboard("x.com\t\r\n"));
    EXPECT_EQ(QGuiApplication::clipboard()->text(), QStringLiteral("x.com\t\r\n"));
}
