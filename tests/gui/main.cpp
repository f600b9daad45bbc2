#include <gtest/gtest.h>

#include <QApplication>
#include <QObject>
#include <QTemporaryDir>
#include <memory>

#include "GuiTestUtil.h"

namespace {

std::unique_ptr<QObject> g_thisTest;

// Gives each test its own context object and deletes it when the test ends,
// with every callback still queued on it.
class TestScopes final : public ::testing::EmptyTestEventListener {
    void OnTestStart(const ::testing::TestInfo&) override {
        g_thisTest = std::make_unique<QObject>();
    }
    void OnTestEnd(const ::testing::TestInfo&) override { g_thisTest.reset(); }
};

}  // namespace

QObject* velkarn::test::ThisTest() {
    if (!g_thisTest)
        g_thisTest = std::make_unique<QObject>();
    return g_thisTest.get();
}

int main(int argc, char** argv) {
    ::testing::InitGoogleTest(&argc, argv);
    if (qEnvironmentVariableIsEmpty("QT_QPA_PLATFORM"))
        qputenv("QT_QPA_PLATFORM", "offscreen");
    QTemporaryDir config;
    qputenv("XDG_CONFIG_HOME", config.path().toUtf8());
    qputenv("XDG_DATA_HOME", (config.path() + QStringLiteral("/data")).toUtf8());
    QApplication app(argc, argv);
    ::testing::UnitTest::GetInstance()->listeners().Append(new TestScopes);
    const int failed = RUN_ALL_TESTS();
    g_thisTest.reset();
    return failed;
}
