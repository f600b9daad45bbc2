#include <gtest/gtest.h>

#include "../core/GzipUtil.h"
#include "CliTestSupport.h"
#include "core/list/ListFiles.h"
#include "core/list/WordLists.h"

namespace velkarn::test {
namespace {

// Gzip data and zone files as inputs of split and filter, from files and
// standard input, with an empty word lists file so no run reads the user's.
class CliInputForms : public CliFilesTest {};

TEST_F(CliInputForms, GzipDataIsReadWhereverItComesFrom) {
    const std::string text = "Alpha.com beta.net\nALPHA.com\n";
    const std::string gz = Gzip(text);
    const std::string named = Path("names.txt.gz", gz);
    const std::string unnamed = Path("names", gz);
    const std::string plain = Path("plain.txt", "plain.org");
    const std::string multi = Path("multi.gz", Gzip("one.com\n") + Gzip("two.com"));
    const std::string zone =
        Path("zone.gz", Gzip("$ORIGIN com.\nShop NS a.\n  NS b.\nwww.web.net. A 1.1.1.1\n"));
    const struct {
        std::vector<std::string> args;
        std::string input;
        std::string out;
    } cases[] = {
        {{"split", "--defaults", named}, "", "Alpha.com\nbeta.net\nALPHA.com\n"},
        {{"split", "--defaults", unnamed}, "", "Alpha.com\nbeta.net\nALPHA.com\n"},
        {{"split", "--defaults", "-"}, gz, "Alpha.com\nbeta.net\nALPHA.com\n"},
        {{"split", "--defaults"}, gz, "Alpha.com\nbeta.net\nALPHA.com\n"},
        {{"split", "--defaults", multi, plain, "-"},
         Gzip("in.com"),
         "one.com\ntwo.com\nplain.org\nin.com\n"},
        {Filter({named}), "", "alpha.com\nbeta.net\n"},
        {Filter({"-", plain}), gz, "alpha.com\nbeta.net\nplain.org\n"},
        {Filter({"--save-lists", (m_dir / "lists.dta").string(), unnamed}), "",
         "alpha.com\nbeta.net\n"},
        {{"split", "--defaults", "--zone", zone}, "", "Shop.com\nwww.web.net\n"},
        {Filter({"--zone", "-"}),
         Gzip("$ORIGIN com.\nShop NS a.\n  NS b.\nwww.web.net. A 1.1.1.1\n"),
         "shop.com\nweb.net\n"},
        {Filter({"--zone", "--min", "1", zone, "-"}), "a NS b.\n", "shop.com\nweb.net\na\n"},
    };
    for (const auto& c : cases) {
        SCOPED_TRACE(testing::PrintToString(c.args));
        const CliResult r = RunCliIn(c.args, c.input);
        EXPECT_EQ(r.code, 0) << r.err;
        EXPECT_EQ(r.out, c.out);
        EXPECT_EQ(r.err, "");
    }
}

// The real standard input of the process, plain and gzipped.
TEST_F(CliInputForms, StandardInputOfTheProcess) {
    const std::string text = "www.Shop.com shop.com\nother.net\n";
    for (const std::string& input :
         {text, Gzip(text), Gzip("www.Shop.com shop") + Gzip(".com\nother.net\n")}) {
        const CliResult r = RunCliProcess(m_dir, Filter({"-"}), input);
        EXPECT_EQ(r.code, 0) << r.err;
        EXPECT_EQ(r.out, "shop.com\nother.net\n");
    }
}

// Broken compressed data fails the command with one line naming the file;
// nothing is written or reported as if the input had been read whole.
TEST_F(CliInputForms, BrokenGzipFailsTheCommand) {
    std::string big;
    for (int i = 0; i < 400000; ++i)
        big += "name" + std::to_string(i) + ".com\n";
    const std::string gz = Gzip(big);
    const std::string cut = Path("cut.gz", gz.substr(0, gz.size() * 2 / 3));
    const std::string lists = (m_dir / "lists.dta").string();
    const std::string cutMessage =
        "velkarn-cli: cannot read '" + cut + "': unexpected end of compressed data\n";
    const struct {
        std::vector<std::string> args;
        std::string input;
        std::string err;
    } cases[] = {
        {{"split", "--defaults", cut}, "", cutMessage},
        {Filter({cut}), "", cutMessage},
        {Filter({"--zone", cut}), "", cutMessage},
        {Filter({"--save-lists", lists, cut}), "", cutMessage},
        {Filter({"-"}), gz.substr(0, 100),
         "velkarn-cli: cannot read 'standard input': unexpected end of compressed data\n"},
        {Filter({"-"}), gz + "trailing",
         "velkarn-cli: cannot read 'standard input': unexpected data after the compressed data\n"},
    };
    for (const auto& c : cases) {
        SCOPED_TRACE(testing::PrintToString(c.args));
        const CliResult r = RunCliIn(c.args, c.input);
        EXPECT_EQ(r.code, 1);
        EXPECT_EQ(r.err, c.err);
        // The names of the broken piece never come out: nothing after the
        // last name of the whole pieces before it.
        EXPECT_LT(r.out.size(), big.size());
        EXPECT_TRUE(r.out.empty() || r.out.back() == '\n');
        EXPECT_FALSE(std::filesystem::exists(lists));
    }

    // A lists file from before stays as it was.
    WriteFile(lists, "previous");
    const CliResult r = RunCliProcess(m_dir, Filter({"--save-lists", lists, cut}));
    EXPECT_EQ(r.code, 1);
    EXPECT_EQ(r.err, cutMessage);
    EXPECT_EQ(r.out, "");
    EXPECT_EQ(ReadFile(lists), "previous");
}

// Without --zone or --text each input is read as its first lines show; a
// name list, "$" words included, stays text.
TEST_F(CliInputForms, EachInputIsReadAsItsFirstLinesShow) {
    const std::string zoneText =
        "; example\n$ORIGIN example.\nshop A 1.2.3.4\n"
        "book.example. A 1.2.3.4\n  TXT \"x\"\n";
    const std::string zone = Path("example.db", zoneText);
    const std::string zoneGz =
        Path("zone.txt", Gzip("@ IN SOA a. b. ( 1 2 3 4 5 )\nwww IN A 1.1.1.1\n"));
    const std::string dollars = Path("dollars.txt", "$money.com\n$TTL.net shop.com\n");
    const std::string owners = "shop.example\nbook.example\n";
    const struct {
        std::vector<std::string> args;
        std::string input;
        std::string out;
    } cases[] = {
        {{"split", "--defaults", zone}, "", owners},
        {{"split", "--defaults", "--zone", zone}, "", owners},
        {{"split", "--defaults", "--text", zone},
         "",
         // "$" and quotes are separators of the default setting
         "example\nORIGIN\nexample.\nshop\nA\n1.2.3.4\nbook.example.\nA\n1.2.3.4\nTXT\nx\n"},
        {{"split", "--defaults", dollars}, "", "money.com\nTTL.net\nshop.com\n"},
        {{"split", "--defaults", zoneGz, dollars, "-"},
         "$TTL 60\nin A 1.1.1.1\n",
         "www\nmoney.com\nTTL.net\nshop.com\nin\n"},
    };
    for (const auto& c : cases) {
        SCOPED_TRACE(testing::PrintToString(c.args));
        const CliResult r = RunCliIn(c.args, c.input);
        EXPECT_EQ(r.code, 0) << r.err;
        EXPECT_EQ(r.out, c.out);
        EXPECT_EQ(r.err, "");
    }
}

// A "(" that is never closed hides no record: the next owner closes it, and
// every time it happened is counted in one line at the end.
TEST_F(CliInputForms, AStrayParenthesisIsClosedByTheNextOwnerAndTold) {
    std::string text = "$ORIGIN com.\n";
    std::string expected;
    for (int i = 0; i < 1500; ++i) {
        text += "n" + std::to_string(i) + (i % 500 == 0 ? " TXT ( stray\n" : " A 1.1.1.1\n");
        expected += "n" + std::to_string(i) + ".com\n";
    }
    const std::string zone = Path("open.zone", text);
    const CliResult r = RunCliIn({"split", "--defaults", zone});
    EXPECT_EQ(r.code, 0);
    EXPECT_EQ(r.err, "velkarn-cli: " + zone +
                         ": a \"(\" opened on line 2 was still open at the owner on line 3: it "
                         "was closed there and the record read (3 times in all)\n");
    EXPECT_EQ(r.out, expected);
}

// A registry's zone as downloaded (gzip, tabs, lower-case class and type, the
// owner on each of its records, glue) gives its names, once each; with
// --zone-owners delegations only the registered ones. A text with "in" among
// its words is still text.
TEST_F(CliInputForms, RegistryZoneGivesItsNamesAndDelegations) {
    const std::string zone =
        Path("com.zone.gz",
             Gzip("com.\t900\tin\tsoa\ta.gtld-servers.net. nstld.verisign-grs.com. 1 2 3 4 5\n"
                  "com.\t172800\tin\tns\ta.gtld-servers.net.\n"
                  "bluefox.com.\t172800\tin\tns\tns1.bluefox.com.\n"
                  "bluefox.com.\t172800\tin\tns\tns2.bluefox.com.\n"
                  "bluefox.com.\t86400\tin\tds\t370 13 2 BE74\n"
                  "ns1.bluefox.com.\t172800\tin\ta\t192.0.2.1\n"
                  "ns2.bluefox.com.\t172800\tin\taaaa\t2001:db8::2\n"
                  "shopnow.com.\t172800\tin\tns\tns.example.net.\n"));
    const std::string prose = Path("notes.txt", "shop in a box\nnames in ns order\n");
    const struct {
        std::vector<std::string> args;
        std::string out;
    } cases[] = {
        {{"split", "--defaults", zone},
         "com\nbluefox.com\nns1.bluefox.com\nns2.bluefox.com\nshopnow.com\n"},
        {{"split", "--defaults", "--zone-owners", "delegations", zone},
         "bluefox.com\nshopnow.com\n"},
        {{"split", "--defaults", "--zone-owners", "all", zone},
         "com\nbluefox.com\nns1.bluefox.com\nns2.bluefox.com\nshopnow.com\n"},
        {{"split", "--defaults", "--set", "Zone Owners=1", zone}, "bluefox.com\nshopnow.com\n"},
        // the filter's default Ignore Chars reject bluefox.com (its "x")
        {Filter({"--zone-owners", "delegations", zone}), "shopnow.com\n"},
        {{"split", "--defaults", "--zone-owners", "delegations", prose},
         "shop\nin\na\nbox\nnames\nin\nns\norder\n"},
    };
    for (const auto& c : cases) {
        SCOPED_TRACE(testing::PrintToString(c.args));
        const CliResult r = RunCliIn(c.args);
        EXPECT_EQ(r.code, 0) << r.err;
        EXPECT_EQ(r.out, c.out);
        EXPECT_EQ(r.err, "");
    }
    const CliResult bad = RunCliIn({"split", "--defaults", "--zone-owners", "ns", zone});
    EXPECT_EQ(bad.code, 2);
    EXPECT_NE(bad.err.find("'--zone-owners' takes all or delegations, not 'ns'"),
              std::string::npos);
}

// The analyst's commands of the README, word for word, on two days of a
// registry's zone as downloaded (full owner names, tabs, lower-case class and
// type, NS with glue A and AAAA and DS records, several records an owner, one
// day's owner in capitals): the new registrations, the dropped ones, the new
// delegations alone, and the lookalikes among the new names. mywww.com stays
// itself (the default cleaning would make it "mycom"), and no record's data
// (a server, an address, a key digest) becomes a name.
TEST_F(CliInputForms, TheReadmeRecipesOnARegistryZonePair) {
    const auto zone = [](std::vector<std::string> records) {
        std::string text =
            "com.\t900\tin\tsoa\ta.gtld-servers.net. nstld.verisign-grs.com. 1 1800 900 "
            "604800 86400\n"
            "com.\t172800\tin\tns\ta.gtld-servers.net.\n"
            "com.\t172800\tin\tns\tb.gtld-servers.net.\n";
        for (const std::string& record : records)
            text += record + "\n";
        return Gzip(text);
    };
    const std::vector<std::string> bluefox = {
        "bluefox.com.\t172800\tin\tns\tns1.bluefox.com.",
        "bluefox.com.\t172800\tin\tns\tns2.bluefox.com.",
        "bluefox.com.\t86400\tin\tds\t370 13 2 BE74359954660069D5C63D200C39F5603827D7DD",
        "ns1.bluefox.com.\t172800\tin\ta\t192.0.2.1",
        "ns1.bluefox.com.\t172800\tin\taaaa\t2001:db8::1",
        "ns2.bluefox.com.\t172800\tin\ta\t192.0.2.2",
    };
    std::vector<std::string> before = {
        "BLUEFOX.COM.\t172800\tIN\tNS\tns1.bluefox.com.",
        "BLUEFOX.COM.\t172800\tIN\tNS\tns2.bluefox.com.",
    };
    before.insert(before.end(), bluefox.begin() + 2, bluefox.end());
    before.insert(before.end(), {"oldshop.com.\t172800\tin\tns\tns1.host.net.",
                                 "oldshop.com.\t172800\tin\tns\tns2.host.net.",
                                 "paypal.com.\t172800\tin\tns\tns1.p.net."});
    std::vector<std::string> after = bluefox;
    after.insert(after.end(), {"paypal.com.\t172800\tin\tns\tns1.p.net.",
                               "mywww.com.\t172800\tin\tns\tns1.host.net.",
                               "mywww.com.\t172800\tin\tns\tns2.host.net.",
                               "paypa1.com.\t172800\tin\tns\tns1.paypa1.com.",
                               "paypa1.com.\t172800\tin\tns\tns2.paypa1.com.",
                               "paypa1.com.\t86400\tin\tds\t2371 13 2 1F987CC6583E92DF0890718C42",
                               "ns1.paypa1.com.\t172800\tin\ta\t192.0.2.9",
                               "ns1.paypa1.com.\t172800\tin\taaaa\t2001:db8::9",
                               "secure-paypal-login.com.\t172800\tin\tns\tns1.host.net.",
                               "newshop.com.\t172800\tin\tns\tns1.host.net.",
                               "newshop.com.\t172800\tin\tns\tns2.host.net."});
    const std::string yesterday = Path("yesterday.zone.gz", zone(before));
    const std::string today = Path("today.zone.gz", zone(after));
    const std::vector<std::string> bounds = {
        "--min", "1", "--max", "255", "--ignore-chars", "", "--clean-start-only"};
    const auto recipe = [&](std::vector<std::string> args) {
        args.insert(args.begin(), bounds.begin(), bounds.end());
        return Filter(args);
    };
    const std::string newNames =
        "mywww.com\npaypa1.com\nns1.paypa1.com\nsecure-paypal-login.com\nnewshop.com\n";
    const std::string newFile = Path("new.txt", newNames);
    const struct {
        std::vector<std::string> args;
        std::string out;
    } cases[] = {
        {recipe({"--reject-list", yesterday, today}), newNames},
        {recipe({"--reject-list", today, yesterday}), "oldshop.com\n"},
        {recipe({"--zone-owners", "delegations", "--reject-list", yesterday, today}),
         "mywww.com\npaypa1.com\nsecure-paypal-login.com\nnewshop.com\n"},
        {recipe({"--watch-word", "paypal", "--lookalikes", "keep", newFile}),
         "paypa1.com\nns1.paypa1.com\nsecure-paypal-login.com\n"},
    };
    for (const auto& c : cases) {
        SCOPED_TRACE(testing::PrintToString(c.args));
        const CliResult r = RunCliIn(c.args);
        EXPECT_EQ(r.code, 0) << r.err;
        EXPECT_EQ(r.out, c.out);
        EXPECT_EQ(r.err, "");
    }
}

// A hosts file and an adblock list give their hosts, known by content or with
// --hosts; an allow-listed name never lands in the output. A plain name list
// whose names are addresses and names is still text.
TEST_F(CliInputForms, HostsAndAdblockListsGiveTheirHosts) {
    const std::string hosts = Path("hosts",
                                   "# Title: ads\n# 2024-05-01\n127.0.0.1 localhost\n"
                                   "0.0.0.0 adserver.com\n0.0.0.0 tracking.net # why\n");
    const std::string adblock = Path("list.txt.gz", Gzip("! Title: list\n||adserver.com^\n"
                                                         "||popups.org^$third-party\n"
                                                         "@@||goodsite.org^\n"));
    const std::string late = Path("late.txt", "shopping.com\n0.0.0.0 adserver.com\n");
    const struct {
        std::vector<std::string> args;
        std::string out;
    } cases[] = {
        {{"split", "--defaults", hosts}, "adserver.com\ntracking.net\n"},
        {{"split", "--defaults", adblock}, "adserver.com\npopups.org\n"},
        {Filter({hosts, adblock}), "adserver.com\ntracking.net\npopups.org\n"},
        {{"split", "--defaults", late}, "shopping.com\n0.0.0.0\nadserver.com\n"},
        {{"split", "--defaults", "--hosts", late}, "shopping.com\nadserver.com\n"},
        {{"split", "--defaults", "--text", hosts},
         "Title\nads\n2024-05-01\n127.0.0.1\nlocalhost\n0.0.0.0\nadserver.com\n0.0.0.0\n"
         "tracking.net\nwhy\n"},
    };
    for (const auto& c : cases) {
        SCOPED_TRACE(testing::PrintToString(c.args));
        const CliResult r = RunCliIn(c.args);
        EXPECT_EQ(r.code, 0) << r.err;
        EXPECT_EQ(r.out, c.out);
        EXPECT_EQ(r.err, "");
    }
}

// find -print0 and xargs -0 habits: with -z every zero byte separates names,
// whatever the input's form, and each printed name ends with one. Without it
// a zero byte still ends the text.
TEST_F(CliInputForms, ZeroTerminatedNamesInAndOut) {
    using namespace std::string_literals;
    const std::string names = "Shop.com\0bluefox.net\0my shop.org\0"s;
    const std::string gz = Path("names.gz", Gzip(names));
    const std::string zone =
        Path("z.zone", "$ORIGIN com.\0shopnow IN NS a.\0  NS b.\0bluefox NS a.\0"s);
    const std::string hosts = Path("hosts0",
                                   "# list\0"
                                   "0.0.0.0 adserver.com\0"s);
    const std::string lists = (m_dir / "lists.dta").string();
    const struct {
        std::vector<std::string> args;
        std::string input;
        std::string out;
    } cases[] = {
        {{"split", "--defaults", "-z"}, names, "Shop.com\0bluefox.net\0my\0shop.org\0"s},
        {{"split", "--defaults", "--zero-terminated", gz, "-"},
         "last.com\0"s,
         "Shop.com\0bluefox.net\0my\0shop.org\0last.com\0"s},
        {{"split", "--defaults", "-z", zone}, "", "shopnow.com\0bluefox.com\0"s},
        {{"split", "--defaults", "-z", hosts}, "", "adserver.com\0"s},
        {Filter({"-z"}), names, "shop.com\0shop.org\0"s},
        {Filter({"-z", "--export"}), names, "shop.com\0shop.org\0"s},
        {Filter({"-z", "--save-lists", lists}), names, "shop.com\0shop.org\0"s},
        {{"split", "--defaults"}, names, "Shop.com\n"},
        {Filter({}), names, "shop.com\n"},
    };
    for (const auto& c : cases) {
        SCOPED_TRACE(testing::PrintToString(c.args));
        const CliResult r = RunCliIn(c.args, c.input);
        EXPECT_EQ(r.code, 0) << r.err;
        EXPECT_EQ(r.out, c.out);
        EXPECT_EQ(r.err, "");
    }
    // The saved input list holds every name read.
    const CliResult dump = RunCliIn({"dump", lists});
    EXPECT_NE(dump.out.find("bluefox.net"), std::string::npos) << dump.out;
}

// CSV and TSV files from registrars and permutation tools: --column gives the
// cells of one column, by number or header name, for inputs and reference
// lists alike; a header without the name is a usage error naming it.
TEST_F(CliInputForms, CsvColumnGivesItsCells) {
    const std::string registrar = Path("drops.csv",
                                       "domain,length,price,date\r\n"
                                       "shopnow.com,7,150.00,2025-01-05\r\n"
                                       "\"bluefox.net\",7,\"1,200.00\",\"2025-01-06\"\r\n"
                                       "\"red\"\"fox.org\",7,\"a \"\"b\"\"\r\nc\",2025-01-07\r\n"
                                       "short.com\r\n");
    const std::string fuzzer = Path("perm.csv.gz", Gzip("fuzzer,domain-name,dns-a\n"
                                                        "*original,shopnow.com,1.2.3.4\n"
                                                        "addition,shopnowa.com,\n"
                                                        "omission,shopow.com,\"5.6.7.8\"\n"));
    const std::string tsv =
        Path("names.tsv", "name\tcreated\nbluebird.com\t2024\ngreen.net\t2023\n");
    const std::string reject = Path("reject.csv", "fuzzer,domain-name\nx,shopnowa.com\n");
    const struct {
        std::vector<std::string> args;
        std::string out;
        std::string err;
    } cases[] = {
        {{"split", "--defaults", "--column", "domain", registrar},
         "shopnow.com\nbluefox.net\nred\nfox.org\nshort.com\n",
         ""},
        {{"split", "--defaults", "--column", "1", registrar},
         "domain\nshopnow.com\nbluefox.net\nred\nfox.org\nshort.com\n",
         ""},
        {{"split", "--defaults", "--column", "4", registrar},
         "date\n2025-01-05\n2025-01-06\n2025-01-07\n",
         "velkarn-cli: " + registrar + ": 1 row has no column 4 and gave no name\n"},
        {Filter({"--column", "domain-name", fuzzer}), "shopnow.com\nshopnowa.com\nshopow.com\n",
         ""},
        {Filter({"--column", "domain-name", "--reject-list", reject, fuzzer}),
         "shopnow.com\nshopow.com\n", ""},
        {Filter({"--column", "1", tsv}), "bluebird.com\ngreen.net\n", ""},
        {Filter({"--column", "NAME", tsv}), "bluebird.com\ngreen.net\n", ""},
        // Without --column every cell is a name.
        {{"split", "--defaults", "--separators", "\t", tsv},
         "name\ncreated\nbluebird.com\n2024\ngreen.net\n2023\n",
         ""},
    };
    for (const auto& c : cases) {
        SCOPED_TRACE(testing::PrintToString(c.args));
        const CliResult r = RunCliIn(c.args);
        EXPECT_EQ(r.code, 0) << r.err;
        EXPECT_EQ(r.out, c.out);
        EXPECT_EQ(r.err, c.err);
    }

    const CliResult missing =
        RunCliIn({"split", "--defaults", "--column", "domain-name", registrar});
    EXPECT_EQ(missing.code, 2);
    EXPECT_EQ(missing.err.rfind("velkarn-cli: '" + registrar +
                                    "': no column named 'domain-name' in the header row\n",
                                0),
              0u)
        << missing.err;
    EXPECT_EQ(missing.out, "");
    const CliResult inList =
        RunCliIn(Filter({"--column", "domain", "--reject-list", reject, registrar}));
    EXPECT_NE(inList.code, 0);
    EXPECT_NE(inList.err.find(reject + ": no column named 'domain' in the header row"),
              std::string::npos)
        << inList.err;
    for (const char* bad : {"0", "", " "}) {
        const CliResult r = RunCliIn({"split", "--defaults", "--column", bad, tsv});
        EXPECT_EQ(r.code, 2) << bad;
        EXPECT_NE(r.err.find("option '--column' takes a column number from 1 or a header name"),
                  std::string::npos)
            << r.err;
    }
}

TEST_F(CliInputForms, HelpNamesTheInputForms) {
    const CliResult r = RunCliIn({"--help"});
    EXPECT_NE(r.out.find("--zone"), std::string::npos);
    EXPECT_NE(r.out.find("--text"), std::string::npos);
    EXPECT_NE(r.out.find("--hosts"), std::string::npos);
    EXPECT_NE(r.out.find("Gzip"), std::string::npos);
    // One form for all inputs: two different ones are a usage error.
    for (const auto& [first, second] :
         {std::pair{"--zone", "--text"}, std::pair{"--text", "--zone"},
          std::pair{"--hosts", "--zone"}, std::pair{"--text", "--hosts"}}) {
        const CliResult both = RunCliIn({"split", "--defaults", first, second}, "a.com");
        EXPECT_EQ(both.code, 2) << first << " " << second;
        EXPECT_NE(both.err.find(std::string("options '") + first + "' and '" + second +
                                "' cannot be used together"),
                  std::string::npos)
            << both.err;
        EXPECT_EQ(both.out, "");
    }
    // A column makes every input a CSV file: a forced form beside it is a
    // usage error in either order, for both commands that read names.
    using Args = std::vector<std::string>;
    for (const auto& [args, message] :
         {std::pair{Args{"split", "--column", "2", "--zone"}, "'--column' and '--zone'"},
          std::pair{Args{"split", "--hosts", "--column", "name"}, "'--hosts' and '--column'"},
          std::pair{Args{"filter", "--text", "--column", "1"}, "'--text' and '--column'"},
          std::pair{Args{"filter", "--column=domain", "--text"}, "'--column' and '--text'"}}) {
        Args line = args;
        line.insert(line.begin() + 1, "--defaults");
        const CliResult both = RunCliIn(line, "a,b.com\n");
        EXPECT_EQ(both.code, 2) << line[2] << " " << line[3];
        EXPECT_EQ(both.err, std::string("velkarn-cli: options ") + message +
                                " cannot be used together\n"
                                "Try 'velkarn-cli --help' for more information.\n");
        EXPECT_EQ(both.out, "");
    }
    EXPECT_EQ(RunCliIn({"split", "--defaults", "--zone", "--zone"}, "a NS b.").out, "a\n");
    // The options are for the commands that read names only.
    EXPECT_EQ(RunCliIn({"words", "--zone", "show"}).code, 2);
    EXPECT_EQ(RunCliIn({"words", "--text", "show"}).code, 2);
}

}  // namespace
}  // namespace velkarn::test
