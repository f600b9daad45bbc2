/*
 * Runs small zone texts through a ZoneReader and compares the owner names and warnings it gives
 * with expected ones. ReadZone collects both; ReadZoneOwners first chooses which owners are wanted
 * and collects names. The table tests repeat their cases with several chunk sizes, because a
 * result must not depend on where the input is cut. Other tests cover skipped directives, one
 * reader used for two streams, and the limits on names, directive lines and parentheses.
 */
#include <gtest/gtest.h>

#include <sstream>
#include <string>
#include <vector>

#include "core/input/ZoneReader.h"

namespace velkarn::test {
namespace {

struct ZoneRead {
    std::string owners;  // joined by "|"
    std::vector<std::string> warnings;
};

// Uses a fresh reader, so no origin or owner carries over from another case. Broken zones come
// through here too and must still make Read return true: reaching a limit shows up in the
// warnings, not as a failed read.
ZoneRead ReadZone(const std::string& text, size_t chunk) {
    ZoneReader reader(chunk);
    ZoneRead r;
    reader.SetWarningHook([&r](const std::string& w) { r.warnings.push_back(w); });
    std::istringstream in(text);
    const bool ok = reader.Read(in, [&r](std::string_view owner) {
        if (!r.owners.empty())
            r.owners += '|';
        r.owners += owner;
    });
    // EXPECT and not ASSERT, whose plain return does not compile in a function that returns a
    // value.
    EXPECT_TRUE(ok);
    return r;
}

// Under "$ORIGIN com.", example becomes example.com, while Other.Net. loses its dot and keeps its
// letter case. In d\. the last dot is escaped, so the name still counts as relative and gives
// d\..com. The root, and @ without an origin, add nothing to the list.
TEST(ZoneReader, OwnerNamesOfTheRecords) {
    using namespace std::string_literals;
    // The zero byte case needs the s suffix, which keeps the full length. A plain literal would
    // end at the zero and leave nothing behind it for the reader to ignore.
    const struct {
        const char* what;
        std::string zone;
        std::string owners;
    } cases[] = {
        {"absolute names lose the final dot", "example.com. NS ns1.example.net.\n", "example.com"},
        {"no origin: relative names stay", "example NS ns1\nb.c A 1.2.3.4", "example|b.c"},
        {"origin appended to relative names",
         "$ORIGIN com.\nexample NS ns1.x.net.\nOther.Net. A 1.2.3.4\n", "example.com|Other.Net"},
        {"@ is the origin", "$ORIGIN example.org.\n@ SOA a. b. 1 2 3 4 5\nwww A 1.1.1.1\n",
         "example.org|www.example.org"},
        {"@ without an origin names nothing", "@ NS a.\nb NS c.\n", "b"},
        {"relative $ORIGIN is under the one before",
         "$ORIGIN com.\n$ORIGIN shop\nmy A 1.1.1.1\n$origin net.\nyour A 1.1.1.1\n",
         "my.shop.com|your.net"},
        {"a leading blank is the owner before, given once",
         "$ORIGIN com.\na NS x.\n  NS y.\n\tNS z.\nb NS x.\n", "a.com|b.com"},
        {"blank lines and blank comment lines are no records",
         "a NS x.\n\n   \n  ; note\n\t\r\nb NS y.\n", "a|b"},
        {"a leading blank before any owner names nothing", "  NS x.\na NS y.\n", "a"},
        {"parentheses: one owner for the whole record",
         "@ SOA a. b. (\n  1 ; serial\n  2 3 4\n  5 )\nnext A 1.1.1.1\n", "next"},
        {"nested parentheses", "a TXT ( \"x\" ( \"y\" )\n \"z\" )\nb A 1.1.1.1\n", "a|b"},
        {"comments and ';' inside quotes",
         "; head\na TXT \"x;y\" ; (not open\nb TXT \"(\" ; \")\"\nc A 1.1.1.1\n", "a|b|c"},
        {"an escaped quote stays in the quote", "a TXT \"x\\\";(\" ; c\nb A 1.1.1.1\n", "a|b"},
        {"escapes stay as they are",
         "$ORIGIN com.\na\\.b A 1.1.1.1\nc\\..com. A 1.1.1.1\nd\\. A 1.1.1.1\n",
         "a\\.b.com|c\\..com|d\\..com"},
        {"$TTL skipped, $INCLUDE not followed",
         "$TTL 3600\n$INCLUDE /etc/passwd\na NS x.\n$INCLUDE other.zone sub ; c\nb NS x.\n", "a|b"},
        {"CR LF line ends", "$ORIGIN com.\r\na NS x.\r\n  NS y.\r\n\r\nb NS z.\r\n", "a.com|b.com"},
        {"the root names nothing", ". NS a.root.\n$ORIGIN .\n@ NS b.\nc NS d.\n", "c"},
        {"a last line without a line end", "$ORIGIN com.\na NS x.\nb", "a.com|b.com"},
        {"the text ends at its first zero byte", "a NS x.\nb NS\0c NS x.\n"s, "a|b"},
        {"an owner right before a comment", "a;c\nb(\n)\nc A 1.1.1.1", "a|b|c"},
        {"a backslash never escapes a line end", "a\\\nb TXT \"x\\\nc A 1.1.1.1\n", "a\\|b|c"},
    };
    for (const auto& c : cases) {
        // Chunks of 1 part CR from LF and a backslash from the character after it; 1 << 20 takes
        // each of these texts whole.
        for (const size_t chunk : {size_t{1} << 20, size_t{5}, size_t{1}}) {
            SCOPED_TRACE(std::string(c.what) + ", chunks of " + std::to_string(chunk));
            EXPECT_EQ(ReadZone(c.zone, chunk).owners, c.owners);
        }
    }
}

// Sets the choice of owners before the pass starts. No warning hook is set, so warnings stays
// empty in the result.
ZoneRead ReadZoneOwners(const std::string& text, ZoneOwners owners, size_t chunk) {
    ZoneReader reader(chunk);
    reader.SetOwners(owners);
    ZoneRead r;
    std::istringstream in(text);
    EXPECT_TRUE(reader.Read(in, [&r](std::string_view owner) {
        if (!r.owners.empty())
            r.owners += '|';
        r.owners += owner;
    }));
    return r;
}

// What a registry publishes: full owners, tabs, lower-case class and type,
// the owner written again on each of its records, glue for the name servers
// under the zone.
TEST(ZoneReader, RegistryZoneGivesEachOwnerOnceAndItsDelegations) {
    // The first run of example.com has three records, one of them in capitals, and gives one name.
    // After the bluefox records the same name is given again, since an owner is compared with the
    // one just before it and not with the names seen so far.
    const std::string registry =
        "com.\t900\tin\tsoa\ta.gtld-servers.net. nstld.verisign-grs.com. 1 2 3 4 5\n"
        "com.\t172800\tin\tns\ta.gtld-servers.net.\n"
        "example.com.\t172800\tin\tns\ta.iana-servers.net.\n"
        "example.com.\t172800\tin\tns\tb.iana-servers.net.\n"
        "EXAMPLE.com.\t86400\tin\tds\t370 13 2 BE74\n"
        "ns1.bluefox.com.\t172800\tin\ta\t192.0.2.1\n"
        "ns1.bluefox.com.\t172800\tin\taaaa\t2001:db8::1\n"
        "bluefox.com.\t172800\tin\tns\tns1.bluefox.com.\n"
        "example.com.\t172800\tin\tns\tc.iana-servers.net.\n";
    // Delegations leaves out com, which owns the SOA, and ns1.bluefox.com, which has addresses but
    // no NS. A TTL and a class before the type are passed over. In b TXT "NS" the NS is data, and
    // in d ( NS x. ) the type stands inside parentheses, so neither owner is given.
    const struct {
        const char* what;
        std::string zone;
        ZoneOwners owners;
        std::string names;
    } cases[] = {
        {"every owner, once a run", registry, ZoneOwners::All,
         "com|example.com|ns1.bluefox.com|bluefox.com|example.com"},
        {"delegations: NS owners below the apex", registry, ZoneOwners::Delegations,
         "example.com|bluefox.com|example.com"},
        {"delegations: the type after a TTL and a class in either order",
         "$ORIGIN net.\na 3600 IN NS x.\nb IN 60 ns y.\nc CH NS z.\nd A 1.2.3.4\ne NS\n",
         ZoneOwners::Delegations, "a.net|b.net|c.net|e.net"},
        {"delegations: a record of the owner before, on a line of its own",
         "a A 1.1.1.1\n  NS x.\nb TXT \"NS\"\nc TXT ( NS )\nd ( NS x. )\n", ZoneOwners::Delegations,
         "a"},
        {"delegations: a last line without a line end", "a NS x.\nb\tNS", ZoneOwners::Delegations,
         "a|b"},
    };
    for (const auto& c : cases) {
        for (const size_t chunk : {size_t{1} << 20, size_t{3}, size_t{1}}) {
            SCOPED_TRACE(std::string(c.what) + ", chunks of " + std::to_string(chunk));
            EXPECT_EQ(ReadZoneOwners(c.zone, c.owners, chunk).owners, c.names);
        }
    }
}

// Directive names match without regard to case: $INCLUDE and $include share one count of 2. $TTL
// and $ORIGIN add no warning.
TEST(ZoneReader, EachKindOfSkippedDirectiveIsCountedAndToldAtTheEnd) {
    const ZoneRead r = ReadZone(
        "$INCLUDE a.zone\n$include b.zone\n$GENERATE 1-9 h$ A 1.1.1.$\n$GENERATE 1-2 x$ A 1.1.1.1\n"
        "$TTL 60\n$ORIGIN com.\nok A 1.1.1.1\n",
        1 << 20);
    EXPECT_EQ(r.owners, "ok.com");
    EXPECT_EQ(r.warnings,
              (std::vector<std::string>{
                  "$INCLUDE is not followed: the records of the file it names are skipped (2 "
                  "times in all)",
                  "$GENERATE is not supported: its lines are skipped (2 times in all)"}));
}

// Each file is its own zone: the origin and the owner of one do not run into
// the next.
TEST(ZoneReader, EachStreamStartsAfresh) {
    ZoneReader reader;
    std::string owners;
    auto collect = [&owners](std::string_view owner) {
        owners += owner;
        owners += '|';
    };
    // Ends with the origin com., the owner b and an open parenthesis still in force. A leaked
    // origin would turn c into c.com, and a leaked owner would give the blank-led first line of
    // the second stream to b.
    std::istringstream first("$ORIGIN com.\na NS x.\nb TXT ( \"x\"\n");
    std::istringstream second("  NS y.\nc NS z.\n");
    ASSERT_TRUE(reader.Read(first, collect));
    ASSERT_TRUE(reader.Read(second, collect));
    EXPECT_EQ(owners, "a.com|b.com|c|");
}

// A hostile or broken zone can neither make the reader hold an unbounded
// field, nor grow its names without end, nor hide the rest of the file: each
// bound gives up a little, and each kind is counted and told at the end.
TEST(ZoneReader, BoundsGiveUpOneFieldOrRecordAndTellEachKind) {
    const std::string longest(ZoneReader::kMaxNameBytes, 'k');
    std::string escaped;  // 255 bytes written in 1020 characters
    // The 1020 characters stay under the limit of 1024 on the written owner, so this case tests
    // the limit on the decoded name alone.
    for (size_t i = 0; i < ZoneReader::kMaxNameBytes; ++i)
        escaped += "\\065";
    const std::string tooLong(ZoneReader::kMaxOwnerBytes + 1, 'x');
    std::string unclosed = "a TXT ( \"x\"\n";
    for (unsigned i = 0; i < ZoneReader::kMaxParenLines + 3; ++i)
        unclosed += "  data\n";
    unclosed += "b A 1.1.1.1\n";
    // A relative $ORIGIN chain: each one under the one before.
    std::string chain = "$ORIGIN com.\n";
    std::string chainOwners;
    for (int i = 0; i < 40; ++i) {
        chain += "$ORIGIN abcdefghij\nx A 1.1.1.1\n";
        // "x." + 10 bytes and a dot a step + "com": within 255 bytes for 22 steps
        if (2 + 11 * (i + 1) + 3 <= 255) {
            std::string name = "x";
            for (int k = 0; k <= i; ++k)
                name.insert(1, ".abcdefghij");
            chainOwners += (chainOwners.empty() ? "" : "|") + name + ".com";
        }
    }
    // An absolute origin does not build on the one before, so names are given again after the
    // chain has grown too long.
    chain += "$ORIGIN net.\nlast A 1.1.1.1\n";
    // A stray "(" in an unquoted TXT every few records.
    std::string stray;
    // The r lines have a TTL, a class and a type after the name, so they are taken as records
    // although a "(" is open. In the DNSKEY case below, 3600 ) and the key text also begin their
    // lines but stay data.
    for (int i = 0; i < 5; ++i)
        stray += "t" + std::to_string(i) + " TXT ( a stray\nr" + std::to_string(i) +
                 " 3600 IN A 1.1.1.1\n";
    // In the depth case the count stops at kMaxDepth however many "(" follow, so kMaxDepth
    // closings bring it back to zero and b starts a new record.
    const struct {
        const char* what;
        std::string zone;
        std::string owners;
        // One text for each kind, with the line where it first happened; a total is added when it
        // happened more than once.
        std::vector<std::string> warnings;
    } cases[] = {
        {"a name at the bound is kept", longest + " A 1.1.1.1\n", longest, {}},
        {"escapes count as the byte they stand for", escaped + " A 1.1.1.1\n", escaped, {}},
        {"a longer name goes with its records",
         "a A 1.1.1.1\n" + longest + "k A 1.1.1.1\n  TXT \"x\"\n" + "$ORIGIN shop.\n" + longest +
             " A 1.1.1.1\nb A 1.1.1.1\n",
         "a|b.shop",
         {"a name longer than 255 bytes on line 2 is skipped, as are its records (2 times in "
          "all)"}},
        {"a longer owner goes with its records",
         "a A 1.1.1.1\n" + tooLong + "\\ y A 1.1.1.1\n  TXT \"x\"\n" + tooLong +
             " A 1.1.1.1\nb A 1.1.1.1\n",
         "a|b",
         {"an owner name longer than 1024 bytes on line 2 is skipped, as are its records (2 "
          "times in all)"}},
        {"an owner without end",
         "a A 1.1.1.1\n" + std::string(100000, 'x'),
         "a",
         {"an owner name longer than 1024 bytes on line 2 is skipped, as are its records"}},
        {"a relative $ORIGIN chain stops at the bound",
         chain,
         chainOwners + "|last.net",
         {"an $ORIGIN longer than 255 bytes on line 46 is skipped, as are the names under it (18 "
          "times in all)",
          "a name longer than 255 bytes on line 47 is skipped, as are its records (18 times in "
          "all)"}},
        {"a directive line too long",
         "$ORIGIN com.\n$ORIGIN " + std::string(5000, 'x') + " ; (\na A 1.1.1.1\n",
         "a.com",
         {"a directive line longer than 4096 bytes on line 2 is skipped"}},
        {"a stray ( is closed by the next owner, each time",
         stray,
         "t0|r0|t1|r1|t2|r2|t3|r3|t4|r4",
         {"a \"(\" opened on line 1 was still open at the owner on line 2: it was closed there and "
          "the record read (5 times in all)"}},
        {"data from a line's start stays in its record",
         "@ SOA a. b. (\n2024010101\n3600 )\nk DNSKEY 257 3 8 (\nAwEAAbc+def/\nAwEAAb== )\n"
         "next A 1.1.1.1\n",
         "k|next",
         {}},
        {"an unclosed parenthesis hides at most so many lines",
         unclosed,
         "a|b",
         {"a \"(\" was not closed within 1000 lines: records are read again from line 1002"}},
        {"a parenthesis still open at the end",
         "a A 1.1.1.1\nb TXT ( \"x\"\n  c\n",
         "a|b",
         {"a \"(\" opened on line 2 is not closed by the end of the file: the lines after it "
          "were read as part of its record"}},
        {"the depth is counted up to a bound",
         "a TXT " + std::string(100000, '(') + std::string(ZoneReader::kMaxDepth, ')') +
             "\nb A 1.1.1.1\n",
         "a|b",
         {}},
    };
    for (const auto& c : cases) {
        for (const size_t chunk : {size_t{1} << 20, size_t{7}}) {
            SCOPED_TRACE(std::string(c.what) + ", chunks of " + std::to_string(chunk));
            const ZoneRead r = ReadZone(c.zone, chunk);
            EXPECT_EQ(r.owners, c.owners);
            // Comparing the whole list also catches a warning too many, which is why the cases
            // within the limits expect an empty one.
            EXPECT_EQ(r.warnings, c.warnings);
        }
    }
}

}  // namespace
}  // namespace velkarn::test
