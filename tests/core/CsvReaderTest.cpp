/*
 * Reads CSV texts and checks which names come out of one chosen column, with the warnings for
 * skipped rows and cells and the error for a column that is not there. A helper runs the reader at
 * a given chunk size and gathers the outcome; the table repeats each case at three sizes, since
 * the result must not depend on where a read ends. The last test goes through NameStream instead,
 * where the column travels in the separator settings and overrides the input form.
 */
#include <gtest/gtest.h>

#include <sstream>
#include <string>
#include <vector>

#include "GzipUtil.h"
#include "core/input/CsvReader.h"
#include "core/input/ImportNames.h"
#include "core/input/NameReader.h"
#include "core/input/NameStream.h"
#include "core/input/ZoneReader.h"

namespace velkarn::test {
namespace {

using Strings = std::vector<std::string>;

struct CsvRead {
    bool ok = false;
    bool notFound = false;
    Strings names;
    Strings warnings;
};

// The chosen cell is split again at spaces and commas, so "Premium, aged" gives two names. The
// warning hook is set before Read so that it catches that read's warnings, and the names are
// copied because a string_view does not own its bytes.
CsvRead ReadCsv(const std::string& text, const std::string& column, size_t chunk,
                bool urls = false) {
    CsvRead r;
    CsvReader reader(SeparatorSet::FromSetting(" ,", urls), column, chunk);
    reader.SetWarningHook([&r](const std::string& w) { r.warnings.push_back(w); });
    std::istringstream in(text);
    r.ok = reader.Read(in, [&r](std::string_view n) { r.names.emplace_back(n); });
    r.notFound = reader.ColumnNotFound();
    return r;
}

// The commas, doubled quotes and line end inside quotes must end neither cell nor row. The row
// short.com has a single cell, so it lacks the columns after the first and is counted in the
// warning; the blank row is not. The last row must give its cell without a line end.
const std::string kRegistrar =
    "domain,price,date,notes\r\n"
    "shopnow.com,150.00,2025-01-05,\"Premium, aged\"\r\n"
    "\"bluefox.net\",\"1,200.00\",2025-01-06,\"says \"\"hi\"\"\"\r\n"
    "\"my\"\"odd.org\",9.99,2025-01-07,\"two\r\nlines, here\"\r\n"
    "\r\n"
    "  spaced.io  ,1,2025-01-08,\n"
    "short.com\n"
    "last.info,5,2025-01-09,no line end";

// In column 4 a row that ends in a comma has an empty cell, not a missing one, so it gives neither
// a name nor a warning.
const std::string kPermutations =
    "fuzzer,domain-name,dns-a,dns-mx\n"
    "original*,example.com,93.184.216.34,\n"
    "addition,examplea.com,,\n"
    "homoglyph,exampie.com,\"1.2.3.4,5.6.7.8\",mx.exampie.com\n"
    "bitsquatting,dxample.com,,\n";

// Real-looking files: the column's cell of every row, whatever the quoting,
// the line ends inside quotes and the delimiter, at every chunk size.
TEST(CsvReader, GivesTheColumnOfEachRow) {
    const struct {
        const char* what;
        // The zero byte case passes its length, 20, because a string built from the bare literal
        // would stop at that byte.
        std::string text;
        // A name is looked up in the first row without regard to case, and that row gives no name;
        // a number counts from 1 and takes the first row as data.
        std::string column;
        Strings names;
        Strings warnings;
    } cases[] = {
        {"registrar by name",
         kRegistrar,
         "Domain",
         {"shopnow.com", "bluefox.net", "my\"odd.org", "spaced.io", "short.com", "last.info"},
         {}},
        {"registrar by number: the header's cell is a cell",
         kRegistrar,
         "1",
         {"domain", "shopnow.com", "bluefox.net", "my\"odd.org", "spaced.io", "short.com",
          "last.info"},
         {}},
        {"a quoted cell with commas and a line end is one cell",
         kRegistrar,
         "notes",
         {"Premium", "aged", "says", "\"hi\"", "two", "lines", "here", "no", "line", "end"},
         {"1 row has no column notes and gave no name"}},
        {"the column after a quoted one stays in place",
         kRegistrar,
         "3",
         {"date", "2025-01-05", "2025-01-06", "2025-01-07", "2025-01-08", "2025-01-09"},
         {"1 row has no column 3 and gave no name"}},
        {"permutation tool",
         kPermutations,
         "domain-name",
         {"example.com", "examplea.com", "exampie.com", "dxample.com"},
         {}},
        {"permutation tool, a quoted cell of commas before the column",
         kPermutations,
         "4",
         {"dns-mx", "mx.exampie.com"},
         {}},
        {"TSV",
         "name\tregistrar\tcreated\nshop.com\tAcme, Inc\t2024\nfox.net\t\"x\ty\"\t2023\n",
         "registrar",
         {"Acme", "Inc", "x\ty"},
         {}},
        {"semicolons", "domain;price\nshop.com;1,50\n", "2", {"price", "1", "50"}, {}},
        {"one column, no delimiter at all",
         "shop.com\nfox.net\n",
         "1",
         {"shop.com", "fox.net"},
         {}},
        {"a missing column in every row",
         "a.com,b.com\nc.com\n",
         "3",
         {},
         {"2 rows have no column 3 and gave no name"}},
        {"an empty cell and a blank row give nothing", "a,b\n,x\n\n\r\ny,\n", "1", {"a", "y"}, {}},
        {"the text ends at a zero byte",
         std::string("d\nshop.com\n\0fox.net\n", 20),
         "d",
         {"shop.com"},
         {}},
    };
    for (const auto& c : cases) {
        // With one byte per read, a boundary falls between the two quotes of a doubled quote and
        // between \r and \n, so the parser's state must carry over; the largest size takes the
        // whole text at once.
        for (const size_t chunk : {size_t{1}, size_t{3}, size_t{1} << 20}) {
            SCOPED_TRACE(std::string(c.what) + ", chunk " + std::to_string(chunk));
            const CsvRead r = ReadCsv(c.text, c.column, chunk);
            EXPECT_TRUE(r.ok);
            EXPECT_FALSE(r.notFound);
            EXPECT_EQ(r.names, c.names);
            EXPECT_EQ(r.warnings, c.warnings);
        }
    }
}

// A header without the name, or no header at all, is an error naming it; a
// cell longer than the bound is dropped and told.
TEST(CsvReader, ColumnNotFoundAndLongCells) {
    // A header matches only as a whole: neither "domain" nor "domain-names" is "domain-name".
    // Blank rows do not count as a header.
    for (const std::string& text :
         {kRegistrar, std::string("domain-names\nx.com\n"), std::string(""), std::string("\n\n")}) {
        const CsvRead r = ReadCsv(text, "domain-name", 1 << 20);
        EXPECT_FALSE(r.ok) << text;
        EXPECT_TRUE(r.notFound) << text;
        EXPECT_EQ(r.names, Strings{});
    }
    EXPECT_EQ(CsvReader::NotFoundMessage("'a.csv'", "domain-name"),
              "'a.csv': no column named 'domain-name' in the header row");

    // One byte over the bound, 4097 against 4096, is the shortest cell that must be dropped. It
    // comes once bare and once quoted, with a good row between to show that reading goes on.
    const std::string longCell(CsvReader::kMaxCellBytes + 1, 'a');
    const CsvRead r = ReadCsv("x," + longCell + "\ny,b.com\n\"z\",\"" + longCell + "\"\n", "2", 7);
    EXPECT_TRUE(r.ok);
    EXPECT_EQ(r.names, Strings{"b.com"});
    EXPECT_EQ(r.warnings, Strings{"2 cells of column 2 longer than 4096 bytes gave no name"});

    // A row longer than the first read keeps its place: the state runs on.
    std::string big = "k,domain\n";
    for (int i = 0; i < 20000; ++i)
        big += "\"" + std::to_string(i) + ",\n\"\"x\"\"\",n" + std::to_string(i) + ".com\n";
    // Five bytes are less than any of these rows, so each one spans several reads. One misread
    // quote would swap inside and outside for the rows after it, which the count and the last name
    // would show.
    const CsvRead many = ReadCsv(big, "domain", 5);
    ASSERT_EQ(many.names.size(), 20000u);
    EXPECT_EQ(many.names.back(), "n19999.com");
}

// Text counted from 1 becomes an index counted from 0; SIZE_MAX means the text is not a column
// number.
TEST(CsvReader, ColumnNumbers) {
    EXPECT_EQ(CsvReader::ColumnNumber("1"), 0u);
    EXPECT_EQ(CsvReader::ColumnNumber("12"), 11u);
    EXPECT_EQ(CsvReader::ColumnNumber("0"), SIZE_MAX);
    EXPECT_EQ(CsvReader::ColumnNumber("2a"), SIZE_MAX);
    EXPECT_EQ(CsvReader::ColumnNumber(""), SIZE_MAX);
}

// Through the one door: gzip, UTF-16 and URLs apply to the column's cells,
// and a column makes the form Csv whatever the text looks like.
TEST(CsvReader, ThroughTheNameStream) {
    const std::string csv = "url,when\n\"http://Shop.com/a?b=c\",1\nxn--mnchen-3ya.de,2\n";
    for (const std::string& bytes : {csv, Gzip(csv)}) {
        SeparatorSet seps = SeparatorSet::FromSetting(" ,", true);
        seps.SetColumn("url");
        NameReader text(seps);
        ZoneReader zone;
        std::istringstream raw(bytes);
        NameStream stream(*raw.rdbuf(), InputForm::Detect);
        Strings names;
        ASSERT_TRUE(stream.Read(text, zone, [&](std::string_view n) { names.emplace_back(n); }));
        EXPECT_EQ(stream.Form(), InputForm::Csv);
        EXPECT_EQ(names, (Strings{"Shop.com", "xn--mnchen-3ya.de"}));
    }
    SeparatorSet seps = SeparatorSet::FromSetting(" ,");
    seps.SetColumn("nope");
    NameReader text(seps);
    ZoneReader zone;
    std::istringstream raw("$ORIGIN com.\nshop NS a.\n");
    // Valid zone text, with the zone form asked for outright: the column still wins, and the read
    // fails because the first row has no cell "nope".
    NameStream stream(*raw.rdbuf(), InputForm::Zone);
    EXPECT_FALSE(stream.Read(text, zone, [](std::string_view) {}));
    EXPECT_TRUE(stream.ColumnNotFound());
}

}  // namespace
}  // namespace velkarn::test
