#include <gtest/gtest.h>

#include <fstream>
#include <string>
#include <vector>

#include "TestUtil.h"
#include "core/filters/OutputDistribution.h"
#include "core/filters/PublicSuffixIndex.h"
#include "core/list/SerStringArray.h"

namespace velkarn::test {
namespace {

using Extension = OutputDistribution::Extension;

// A small list of our own: "co.uk" is a suffix beside "uk", and "zz" is in no
// rule, so only the list's implicit rule makes it an extension.
std::unique_ptr<PublicSuffixIndex> SmallList(const TempDir& dir) {
    const auto path = dir / "list.dat";
    std::ofstream(path, std::ios::binary)
        << "// a small list\n// ===BEGIN ICANN DOMAINS===\ncom\nde\nuk\nco.uk\n"
           "// ===END ICANN DOMAINS===\n";
    return PublicSuffixIndex::LoadFile(path.string());
}

CSerStringArray ListOf(const std::vector<std::string>& names) {
    CSerStringArray list(false);
    for (const std::string& name : names)
        list.AddName(name);
    return list;
}

TEST(OutputDistribution, CountsLengthsAndTheMostCommonExtensions) {
    TempDir dir;
    const auto suffixes = SmallList(dir);
    ASSERT_NE(suffixes, nullptr);
    const CSerStringArray list = ListOf({
        "shop.com", "ab.com", "m\xC3\xBCnchen.de",  // 10 characters in 11 bytes
        "a.co.uk", "b.co.uk", "c.co.uk", "x.zz",    // co.uk, not uk; an unknown extension
        "example", "co.uk", "trail.com.", "",       // no label before a suffix
    });

    const OutputDistribution d = ComputeOutputDistribution(list, suffixes.get());
    EXPECT_EQ(d.names, 11u);
    std::vector<uint64_t> lengths(11, 0);
    lengths[0] = 1;   // ""
    lengths[4] = 1;   // x.zz
    lengths[5] = 1;   // co.uk
    lengths[6] = 1;   // ab.com
    lengths[7] = 4;   // a.co.uk b.co.uk c.co.uk example
    lengths[8] = 1;   // shop.com
    lengths[10] = 2;  // münchen.de trail.com.
    EXPECT_EQ(d.byLength, lengths);
    EXPECT_TRUE(d.extensionsKnown);
    EXPECT_EQ(d.topExtensions,
              (std::vector<Extension>{{"co.uk", 3}, {"com", 2}, {"de", 1}, {"zz", 1}}));
    EXPECT_EQ(d.extensionKinds, 4u);
    EXPECT_EQ(d.withoutExtension, 4u);
    EXPECT_EQ(d.otherExtensionNames, 0u);
}

// Past the top, the rest is one figure; equal counts stand in the order of
// their suffixes, whatever order the names came in.
TEST(OutputDistribution, TopListIsCutAndOrderedTheSameWhateverTheInputOrder) {
    TempDir dir;
    const auto suffixes = SmallList(dir);
    ASSERT_NE(suffixes, nullptr);
    std::vector<std::string> names;
    for (int i = 0; i < 30; ++i)
        for (int k = 0; k <= i % 3; ++k)
            names.push_back("n" + std::to_string(k) + ".t" + std::to_string(i));
    OutputDistributionCounter forward(suffixes.get());
    OutputDistributionCounter backward(suffixes.get());
    for (size_t i = 0; i < names.size(); ++i) {
        forward.Add(names[i]);
        backward.Add(names[names.size() - 1 - i]);
    }
    const OutputDistribution a = forward.Result(5);
    const OutputDistribution b = backward.Result(5);
    EXPECT_EQ(a.topExtensions,
              (std::vector<Extension>{{"t11", 3}, {"t14", 3}, {"t17", 3}, {"t2", 3}, {"t20", 3}}));
    EXPECT_EQ(b.topExtensions, a.topExtensions);
    EXPECT_EQ(a.extensionKinds, 30u);
    EXPECT_EQ(a.otherExtensionNames, names.size() - 15);
    EXPECT_EQ(forward.Result().topExtensions.size(), OutputDistributionCounter::kTopExtensions);
}

TEST(OutputDistribution, WithoutASuffixListOnlyLengthsAreCounted) {
    const OutputDistribution d = ComputeOutputDistribution(ListOf({"ab.com", "cd.com"}), nullptr);
    EXPECT_FALSE(d.extensionsKnown);
    EXPECT_EQ(d.byLength, (std::vector<uint64_t>{0, 0, 0, 0, 0, 0, 2}));
    EXPECT_TRUE(d.topExtensions.empty());
    EXPECT_EQ(d.otherExtensionNames + d.withoutExtension + d.extensionKinds, 0u);
    EXPECT_EQ(ComputeOutputDistribution(ListOf({}), nullptr).byLength.size(), 0u);
}

}  // namespace
}  // namespace velkarn::test
