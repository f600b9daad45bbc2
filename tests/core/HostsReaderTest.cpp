/*
 * Checks how host names are taken out of hosts files and adblock lists, and how such a text is
 * recognised by its head. A helper feeds a text to a reader with a chosen chunk size and joins the
 * names it hands out with '|', so one string comparison checks names, order and count. Small
 * chunks cut lines at many places, which must not change the result. Recognition is a separate
 * static call that needs no reader.
 */
#include <gtest/gtest.h>

#include <sstream>
#include <string>
#include <vector>

#include "core/input/HostsReader.h"

namespace velkarn::test {
namespace {

std::string ReadHosts(const std::string& text, size_t chunk,
                      std::vector<std::string>* warnings = nullptr) {
    HostsReader reader(chunk);
    if (warnings)
        reader.SetWarningHook([warnings](const std::string& w) { warnings->push_back(w); });
    std::istringstream in(text);
    std::string hosts;
    // A failed read is reported here without ending the helper, so the names gathered up to then
    // still reach the caller's comparison.
    EXPECT_TRUE(reader.Read(in, [&hosts](std::string_view host) {
        if (!hosts.empty())
            hosts += '|';
        // The bytes are copied during the callback, so the result does not depend on how long the
        // view stays valid.
        hosts += host;
    }));
    return hosts;
}

TEST(HostsReader, EachEntryGivesItsHostAndNothingElseGivesAName) {
    // Entries for the machine's own names and the address given as its own host yield nothing. Two
    // hosts on one line both count, a '#' ends the entry even without a space before it, and the
    // last line needs no line end.
    const std::string classic =
        "# Title: a blocking list\n"
        "# Updated: 2024-05-01\n"
        "127.0.0.1 localhost\n"
        "127.0.0.1\tlocalhost.localdomain\n"
        "255.255.255.255 broadcasthost\n"
        "::1 localhost ip6-localhost ip6-loopback\n"
        "fe80::1%lo0 localhost\n"
        "0.0.0.0 0.0.0.0\n"
        "\n"
        "0.0.0.0 ads.example.com\n"
        "0.0.0.0\ttracker.example.net # a comment\r\n"
        "127.0.0.1 a.example.org b.example.org#c.example.org\n"
        "  0.0.0.0   spaced.example.com  \n"
        "0.0.0.0 last.example.com";
    // Allow rules, wildcards, element rules and bare paths give no name. A path or options after
    // the host do not stop it from being taken, and its capitals are kept.
    const std::string adblock =
        "[Adblock Plus 2.0]\n"
        "! Title: an adblock list\n"
        "! Version: 202405010000\n"
        "||ads.example.com^\n"
        "||tracker.example.net^$third-party\n"
        "||cdn.example.org/banner/\n"
        "||ad*.example.com^\n"
        "@@||good.example.org^\n"
        "example.com##.banner\n"
        "/banner/*\n"
        "||Shop.Example.com^$important,domain=a.com|b.com\n";
    // The zero byte case passes its length, 14 + 9 + 2 = 25, because a plain literal would already
    // end at the zero and the "c" behind it would never reach the reader.
    const struct {
        const char* what;
        std::string text;
        std::string hosts;
    } cases[] = {
        {"a classic hosts file", classic,
         "ads.example.com|tracker.example.net|a.example.org|b.example.org|spaced.example.com|"
         "last.example.com"},
        {"an adblock list with allow rules and options", adblock,
         "ads.example.com|tracker.example.net|cdn.example.org|Shop.Example.com"},
        {"a bare name among the entries", "0.0.0.0 a.com\nb.com\nc.com d.com\n", "a.com|b.com"},
        {"the text ends at its first zero byte", std::string("0.0.0.0 a.com\n0.0.0.0 b\0c", 25),
         "a.com|b"},
    };
    for (const auto& c : cases) {
        // Chunks of 7 and 1 split addresses, names and line ends between reads; the large one
        // takes each text in a single piece.
        for (const size_t chunk : {size_t{1} << 20, size_t{7}, size_t{1}}) {
            SCOPED_TRACE(std::string(c.what) + ", chunks of " + std::to_string(chunk));
            EXPECT_EQ(ReadHosts(c.text, chunk), c.hosts);
        }
    }
}

TEST(HostsReader, AnOverlongLineIsSkippedAndToldOnce) {
    // The address and space add 8 bytes to the limit, so the line is too long even without its
    // line end.
    const std::string longLine = "0.0.0.0 " + std::string(HostsReader::kMaxLineBytes, 'x') + "\n";
    for (const size_t chunk : {size_t{1} << 20, size_t{100}}) {
        std::vector<std::string> warnings;
        EXPECT_EQ(ReadHosts("0.0.0.0 a.com\n" + longLine + longLine + "0.0.0.0 b.com\n", chunk,
                            &warnings),
                  "a.com|b.com");
        EXPECT_EQ(warnings,
                  (std::vector<std::string>{"a line longer than 4096 bytes on line 2 is skipped"}));
    }
}

// A name list, a CSV or a zone must not be taken for a blocking list.
TEST(HostsReader, KnownByItsFirstSignificantLine) {
    // Comments and blank lines are passed over, then one line decides: a bare name first makes the
    // answer false even when a proper entry follows. An adblock header also gives false here,
    // although the reader itself copes with one.
    const struct {
        std::string head;
        bool hosts;
    } cases[] = {
        {"# hosts\n\n0.0.0.0 ads.example.com\n", true},
        {"127.0.0.1\tlocalhost\n", true},
        {"::1 localhost\n", true},
        {"! adblock\n||ads.example.com^\n", true},
        {"  ||ads.example.com^$third-party\n", true},
        {"example.com\n0.0.0.0 ads.example.com\n", false},
        {"0.0.0.0\n", false},
        {"0.0.0.0 # nothing\n", false},
        {"0.0.0.0,ads.example.com\n", false},
        {"10.0.0.1 intranet.example\n", false},
        {"||ads.example.com\n", false},
        {"||*^\n", false},
        {"[Adblock Plus 2.0]\n||a.com^\n", false},
        {"shop.com,150.00,2024-05-01\n", false},
        {"$ORIGIN example.\n", false},
        {"", false},
    };
    for (const auto& c : cases)
        EXPECT_EQ(HostsReader::LooksLikeHosts(c.head), c.hosts) << c.head;
}

}  // namespace
}  // namespace velkarn::test
