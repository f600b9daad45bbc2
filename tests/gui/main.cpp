/*
 * Runs the GUI tests with Qt's settings and data folders redirected into a temporary folder that
 * goes when the run ends.
 */
#include <gtest/gtest.h>

#include <QApplication>
#include <QTemporaryDir>

int main(int argc, char** argv) {
    ::testing::InitGoogleTest(&argc, argv);
    if (qEnvironmentVariableIsEmpty("QT_QPA_PLATFORM"))
        qputenv("QT_QPA_PLATFORM", "offscreen");
    QTemporaryDir config;
    qputenv("XDG_CONFIG_HOME", config.path().toUtf8());
    qputenv("XDG_DATA_HOME", (config.path() + QStringLiteral("/data")).toUtf8());
    // Built after the variables above are set, because Qt picks its platform plugin here.
    QApplication app(argc, argv);
    return RUN_ALL_TESTS();
}
