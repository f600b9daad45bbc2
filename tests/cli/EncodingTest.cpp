/*
 * Feeds the command-line tool, in-process, the same names in different encodings and wrappings and
 * compares its output byte for byte. The output is expected in UTF-8 with plain line feeds
 * whatever came in. Further tests cover the total size behind the progress line, the hosts taken
 * out of URLs, and words typed as arguments. The fixture's Path writes an input file and Filter
 * adds an empty word list, so the results depend on the arguments shown.
 */
#include <gtest/gtest.h>

#include <sstream>

#include "../core/EncodingUtil.h"
#include "../core/GzipUtil.h"
#include "CliTestSupport.h"
#include "cli/InputFiles.h"
#include "core/list/ListFiles.h"
#include "core/list/WordLists.h"

namespace velkarn::test {
namespace {

// Inputs saved by Windows programs: a byte-order mark, "Unicode" (UTF-16) and
// ANSI (Windows-1252) text; and URLs given as text.
class CliEncodings : public CliFilesTest {};

TEST_F(CliEncodings, EveryEncodingGivesTheNamesOfTheText) {
    // The first name comes again as the third: split prints both, while filter prints it once,
    // which works only if no mark is left stuck to the first one.
    const std::string text = "bomfirst.com\r\ncaf\xC3\xA9.fr\r\nbomfirst.com\r\n";
    const std::string names = "bomfirst.com\ncaf\xC3\xA9.fr\nbomfirst.com\n";
    const std::string bom = "\xEF\xBB\xBF" + text;
    const std::string le = Utf16Le(text);
    // UTF-16BE fixes the byte order by name, so the conversion writes no mark and it is put in
    // front by hand.
    const std::string be = "\xFE\xFF" + Iconv("UTF-8", "UTF-16BE", text);
    // E9 followed by a full stop is not valid UTF-8, which is what tells this text from the UTF-8
    // one; in Windows-1252 it is the same letter as C3 A9.
    const std::string ansi = "bomfirst.com\r\ncaf\xE9.fr\r\nbomfirst.com\r\n";
    // Path writes its file while this table is built, before the first run. The literal of the
    // "b.com" input is split after the mark because the "b" would otherwise be read as one more
    // hex digit of the escape.
    const struct {
        std::vector<std::string> args;
        std::string input;
        std::string out;
    } cases[] = {
        {{"split", "--defaults", Path("bom.txt", bom)}, "", names},
        {{"split", "--defaults", Path("le.txt", le)}, "", names},
        {{"split", "--defaults", Path("be.txt", be)}, "", names},
        {{"split", "--defaults", Path("le.txt.gz", Gzip(le))}, "", names},
        {{"split", "--defaults", Path("ansi.txt", ansi)}, "", names},
        {{"split", "--defaults", "-"}, le, names},
        // Each input has its own mark.
        {{"split", "--defaults", Path("a.txt", Utf16Le("a.com")), "-"},
         "\xEF\xBB\xBF"
         "b.com",
         "a.com\nb.com\n"},
        // The mark kept, the first name was a second bomfirst.com.
        {Filter({Path("bom2.txt", bom)}), "", "bomfirst.com\ncaf\xC3\xA9.fr\n"},
        {Filter({"--save-lists", (m_dir / "l.dta").string(), Path("le2.txt", le)}), "",
         "bomfirst.com\ncaf\xC3\xA9.fr\n"},
    };
    for (const auto& c : cases) {
        SCOPED_TRACE(testing::PrintToString(c.args));
        const CliResult r = RunCliIn(c.args, c.input);
        EXPECT_EQ(r.code, 0) << r.err;
        EXPECT_EQ(r.out, c.out);
        // Reading another encoding is no reason for a warning, so the error stream must stay
        // empty.
        EXPECT_EQ(r.err, "");
    }
}

// The progress line shows a share of the inputs' size only where the text is
// as long as the files: a UTF-16 file would stop near half way.
TEST_F(CliEncodings, ProgressHasATotalOnlyWhereTheTextIsAsLongAsTheFile) {
    const std::string text = "a.com\nb.com\n";
    // The text is 12 bytes long. In UTF-16 it takes at least 24, and a gzip file's size says
    // nothing direct about its text, so neither has a total.
    const struct {
        const char* file;
        std::string bytes;
        bool known;
    } cases[] = {
        {"plain.txt", text, true},
        {"bom.txt", "\xEF\xBB\xBF" + text, true},
        {"le.txt", Utf16Le(text), false},
        {"be.txt", "\xFE\xFF" + Iconv("UTF-8", "UTF-16BE", text), false},
        {"names.gz", Gzip(text), false},
    };
    std::istringstream in;
    std::ostringstream out, err;
    const cli::CliContext ctx{in, out, err};
    for (const auto& c : cases) {
        SCOPED_TRACE(c.file);
        const std::string path = Path(c.file, c.bytes);
        const cli::InputFiles files(ctx, {path});
        EXPECT_EQ(files.TotalSize().has_value(), c.known);
        if (c.known) {
            // The total counts the bytes of the file, mark included: 15 for bom.txt, 3 of the mark
            // and 12 of text.
            EXPECT_EQ(*files.TotalSize(), c.bytes.size());
        }
    }
}

TEST_F(CliEncodings, UrlsGiveTheirHostsWhenAsked) {
    // Covers a path, a query, a user, a port, a fragment and a mail address. "plain.net/page" has
    // no scheme, so it is not taken as a URL and "page" remains a name of its own even with
    // --urls.
    const std::string text =
        "http://shop.com/path?q=1 https://user@Shop.com:8080/x#y\n"
        "mailto:a@mail.shop.org, plain.net/page\n";
    // The setting "Import URLs=1" must act like --urls, and --no-urls must win over it, giving the
    // same names as no option at all.
    const struct {
        std::vector<std::string> args;
        std::string out;
    } cases[] = {
        {{"split", "--defaults"},
         "http\nshop.com\npath\nq\n1\nhttps\nuser\nShop.com\n8080\nx\ny\nmailto\na\nmail.shop.org\n"
         "plain.net\npage\n"},
        {{"split", "--defaults", "--urls"}, "shop.com\nShop.com\nmail.shop.org\nplain.net\npage\n"},
        {{"split", "--defaults", "--set", "Import URLs=1"},
         "shop.com\nShop.com\nmail.shop.org\nplain.net\npage\n"},
        {{"split", "--defaults", "--set", "Import URLs=1", "--no-urls"},
         "http\nshop.com\npath\nq\n1\nhttps\nuser\nShop.com\n8080\nx\ny\nmailto\na\nmail.shop.org\n"
         "plain.net\npage\n"},
        {Filter({"--urls"}), "shop.com\nmail.shop.org\nplain.net\n"},
    };
    for (const auto& c : cases) {
        SCOPED_TRACE(testing::PrintToString(c.args));
        // No file is named in these arguments, so the text is read from standard input.
        const CliResult r = RunCliIn(c.args, text);
        EXPECT_EQ(r.code, 0) << r.err;
        EXPECT_EQ(r.out, c.out);
    }
}

// Where the command line is in the ANSI code page (Windows), a typed word
// comes as Windows-1252; a UTF-8 word stays as it is.
TEST_F(CliEncodings, AWordNotInUtf8IsReadAsWindows1252) {
    const std::string file = (m_dir / "w.flt").string();
    // The choice is made for each word separately: "caf\xE9" is not valid UTF-8 and is converted,
    // while the other word in the same call is valid and keeps its bytes.
    const CliResult added =
        RunCliIn({"words", "--defaults", "--file", file, "add", "any", "caf\xE9", "na\xC3\xAFve"});
    EXPECT_EQ(added.code, 0) << added.err;
    const CliResult shown = RunCliIn({"words", "--defaults", "--file", file, "show"});
    EXPECT_EQ(shown.out,
              "# start words: 0\n# any words: 2\ncaf\xC3\xA9\nna\xC3\xAFve\n# end words: 0\n");
    // The word list file is empty here, so the match comes from --any-word alone. E9 has to become
    // C3 A9 before it can be found in the UTF-8 input.
    const CliResult r = RunCliIn(Filter({"--any-filter", "--any-word", "caf\xE9"}),
                                 "bigcaf\xC3\xA9shop.com other.com\n");
    EXPECT_EQ(r.code, 0) << r.err;
    EXPECT_EQ(r.out, "bigcaf\xC3\xA9shop.com\n");
}

}  // namespace
}  // namespace velkarn::test
