#include <gtest/gtest.h>

#include <string>
#include <vector>

#include "platform/widgets/WebLink.h"

namespace velkarn {
namespace {

TEST(WebLink, WhileRecordingAnAddressIsRecordedAndNoBrowserStarts) {
    testing::RecordWebAddresses(true);
    testing::TakeWebAddresses();
    EXPECT_TRUE(OpenWebAddress("https://a.example/x.php?b=1&page=update"));
    EXPECT_TRUE(OpenWebAddress("https://a.example/second"));
    EXPECT_EQ(testing::TakeWebAddresses(),
              (std::vector<std::string>{"https://a.example/x.php?b=1&page=update",
                                        "https://a.example/second"}));
    EXPECT_TRUE(testing::TakeWebAddresses().empty());
    testing::RecordWebAddresses(false);
}

// The registered browser command is cut at its placeholder and given the
// address after a blank.
TEST(WebLink, BrowserCommandLineCutsTheRegisteredCommandAtItsPlaceholder) {
    const std::string address = "https://a.example/l.php?b=c&page=more&version=100100602";
    struct Case {
        const char* registered;
        std::string expected;
    };
    const std::vector<Case> cases = {
        // The quoted placeholder goes with its quotes; the blank before it stays.
        {R"("C:\Program Files\Web\web.exe" "%1")", R"("C:\Program Files\Web\web.exe"  )" + address},
        {R"(C:\Web\web.exe -url %1)", R"(C:\Web\web.exe -url  )" + address},
        // The quoted placeholder is looked for first, wherever it stands.
        {R"(web.exe %1 -other "%1")", "web.exe %1 -other  " + address},
        {R"(C:\Web\web.exe)", R"(C:\Web\web.exe )" + address},
        {"", " " + address},
    };
    for (const Case& c : cases)
        EXPECT_EQ(BrowserCommandLine(c.registered, address), c.expected) << c.registered;
}

}  // namespace
}  // namespace velkarn
