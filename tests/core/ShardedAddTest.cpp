#include "core/list/ShardedAdd.h"

#include <gtest/gtest.h>

#include <atomic>
#include <cctype>
#include <functional>
#include <random>
#include <set>
#include <string>
#include <string_view>
#include <thread>
#include <vector>

#include "core/base/CaseFold.h"
#include "core/list/SerStringArray.h"
#include "core/storage/Archive.h"

using namespace velkarn;

namespace {

// Names drawn again and again from a small pool, each time in another mix of
// upper and lower case: most are duplicates of an earlier one, in the same
// batch or many batches back.
std::vector<std::string> CaseVariants(size_t n, size_t pool, uint32_t seed) {
    std::mt19937 rng(seed);
    std::vector<std::string> bases;
    for (size_t i = 0; i < pool; ++i) {
        std::string s;
        const size_t len = 1 + rng() % 24;
        for (size_t k = 0; k < len; ++k)
            s += "abcdefghijklmnopqrstuvwxyz0123456789-."[rng() % 38];
        bases.push_back(s);
    }
    std::vector<std::string> names;
    for (size_t i = 0; i < n; ++i) {
        std::string s = bases[rng() % pool];
        for (char& c : s)
            if (c >= 'a' && c <= 'z' && rng() % 3 == 0)
                c = static_cast<char>(c - 32);
        names.push_back(s);
    }
    return names;
}

std::vector<std::string> Items(const CSerStringArray& list) {
    std::vector<std::string> out;
    for (size_t i = 0; i < list.GetSize(); ++i)
        out.emplace_back(list.ItemView(i));
    return out;
}

// Each element is found at its own place and no two are equal ignoring case.
void ExpectIndexSound(const CSerStringArray& list) {
    std::set<std::string> folded;
    for (size_t i = 0; i < list.GetSize(); ++i) {
        std::string s(list.ItemView(i));
        ToLowerAscii(s);
        EXPECT_TRUE(folded.insert(s).second) << s;
        EXPECT_EQ(list.FindName(list.ItemView(i)), static_cast<int64_t>(i));
    }
}

enum class Order { Forward, Backward, Threads };

struct Case {
    const char* what;
    size_t names;
    size_t pool;
    size_t batch;
    unsigned shards;
    Order order;
    size_t before;  // names in the list before the first batch
};

}  // namespace

// Batch after batch, the sharded add gives the list, the order, the counts and
// the flags of AddNames, and leaves an index that finds every name, whatever
// order the shards run in and however the probes cross shard ends.
TEST(ShardedAdd, GivesWhatAddNamesGives) {
    const Case cases[] = {
        {"few shards, big batches", 30000, 10000, 4096, 4, Order::Forward, 0},
        {"many shards, backward", 30000, 10000, 1000, 64, Order::Backward, 0},
        {"threads, a full list first", 40000, 15000, 4096, 16, Order::Threads, 5000},
        {"threads, small table, crowded shards", 20000, 3000, 700, 32, Order::Threads, 0},
        {"batches below the parallel size", 3000, 500, 40, 8, Order::Threads, 0},
        {"one shard", 10000, 2000, 512, 1, Order::Forward, 0},
        // Past 53,000 names the index outgrows 65,536 slots, and is rebuilt
        // in parts on the threads (twice here).
        {"threads, the index grows in parts", 300000, 200000, 4096, 8, Order::Threads, 0},
    };
    size_t leftOverSeen = 0;
    for (const Case& c : cases) {
        SCOPED_TRACE(c.what);
        const std::vector<std::string> names = CaseVariants(c.names, c.pool, c.names + c.batch);
        CSerStringArray single(true);
        CSerStringArray sharded(true);
        for (size_t i = 0; i < c.before; ++i) {
            single.AddName("pre" + std::to_string(i) + names[i]);
            sharded.AddName("pre" + std::to_string(i) + names[i]);
        }
        ShardedAdd add;
        std::vector<std::string_view> views;
        std::vector<uint64_t> hashes;
        for (size_t at = 0; at < names.size(); at += c.batch) {
            views.clear();
            hashes.clear();
            for (size_t i = at; i < names.size() && i < at + c.batch; ++i) {
                views.emplace_back(names[i]);
                hashes.push_back(FoldedHash(names[i]));
            }
            std::vector<char> want(views.size());
            std::vector<char> got(views.size());
            const size_t n = views.size();
            const size_t added = single.AddNames(views.data(), hashes.data(), n,
                                                 reinterpret_cast<bool*>(want.data()));
            // Threads take the shards, and then the numbering, as they come.
            const PartRunner onThreads = [](unsigned parts,
                                            const std::function<void(unsigned)>& task) {
                std::atomic<unsigned> next{0};
                std::vector<std::thread> threads;
                for (int t = 0; t < 3; ++t)
                    threads.emplace_back([&] {
                        for (unsigned s; (s = next++) < parts;)
                            task(s);
                    });
                for (std::thread& t : threads)
                    t.join();
            };
            const bool threaded = c.order == Order::Threads;
            const unsigned shards = add.Begin(sharded, views.data(), hashes.data(), n, c.shards,
                                              threaded ? &onThreads : nullptr);
            if (c.order == Order::Forward) {
                for (unsigned s = 0; s < shards; ++s)
                    add.RunShard(s);
            } else if (c.order == Order::Backward) {
                for (unsigned s = shards; s-- > 0;)
                    add.RunShard(s);
            }
            if (threaded)
                onThreads(shards, [&add](unsigned s) { add.RunShard(s); });
            ASSERT_EQ(
                add.Finish(reinterpret_cast<bool*>(got.data()), threaded ? &onThreads : nullptr),
                added)
                << "at " << at;
            ASSERT_EQ(got, want) << "at " << at;
            leftOverSeen += add.LeftOver();
        }
        EXPECT_EQ(Items(sharded), Items(single));
        EXPECT_GT(single.GetSize(), c.before + c.pool / 2);
        EXPECT_LT(single.GetSize(), c.before + names.size() / 2);
        ExpectIndexSound(sharded);
        // The index keeps working for what comes after the run.
        for (size_t i = 0; i < 200; ++i) {
            EXPECT_EQ(sharded.FindName(names[i]), single.FindName(names[i]));
            EXPECT_EQ(sharded.RemoveName(names[i]), single.RemoveName(names[i]));
            EXPECT_EQ(sharded.AddName(names[i + 1]), single.AddName(names[i + 1]));
        }
        EXPECT_EQ(Items(sharded), Items(single));
        ExpectIndexSound(sharded);
    }
    // The names left to Finish at shard ends were among those checked.
    EXPECT_GT(leftOverSeen, 0u);
}

// A list large enough that the pages ahead of its end are mapped on a thread
// of the add's own while the names are added (and the list moves into a
// larger range meanwhile) comes out as AddNames makes it, and can be shrunk
// once settled.
TEST(ShardedAdd, ALargeListMappedAheadGivesWhatAddNamesGives) {
    const std::vector<std::string> names = CaseVariants(1400000, 1200000, 11);
    CSerStringArray single(true);
    CSerStringArray sharded(true);
    const PartRunner onThreads = [](unsigned parts, const std::function<void(unsigned)>& task) {
        std::atomic<unsigned> next{0};
        std::vector<std::thread> threads;
        for (int t = 0; t < 3; ++t)
            threads.emplace_back([&] {
                for (unsigned s; (s = next++) < parts;)
                    task(s);
            });
        for (std::thread& t : threads)
            t.join();
    };
    ShardedAdd add;
    std::vector<std::string_view> views;
    std::vector<uint64_t> hashes;
    constexpr size_t kBatch = 16384;
    for (size_t at = 0; at < names.size(); at += kBatch) {
        views.clear();
        hashes.clear();
        for (size_t i = at; i < names.size() && i < at + kBatch; ++i) {
            views.emplace_back(names[i]);
            hashes.push_back(FoldedHash(names[i]));
        }
        const size_t want = single.AddNames(views.data(), hashes.data(), views.size());
        const unsigned shards =
            add.Begin(sharded, views.data(), hashes.data(), views.size(), 16, &onThreads);
        onThreads(shards, [&add](unsigned s) { add.RunShard(s); });
        ASSERT_EQ(add.Finish(nullptr, &onThreads), want) << "at " << at;
    }
    add.Settle();
    // Past the size from which the pages are mapped ahead.
    EXPECT_GT(sharded.NameBytes(), size_t{8} << 20);
    sharded.ShrinkToFit();
    EXPECT_EQ(Items(sharded), Items(single));
    ExpectIndexSound(sharded);
}

// A list that keeps equal names takes them all, as AddNames does.
TEST(ShardedAdd, ListWithDuplicatesTakesEveryName) {
    const std::vector<std::string> names = CaseVariants(5000, 100, 3);
    std::vector<std::string_view> views(names.begin(), names.end());
    std::vector<uint64_t> hashes;
    for (const std::string& n : names)
        hashes.push_back(FoldedHash(n));
    CSerStringArray list(false);
    ShardedAdd add;
    EXPECT_EQ(add.Begin(list, views.data(), hashes.data(), views.size(), 8), 0u);
    EXPECT_EQ(add.Finish(), names.size());
    EXPECT_EQ(Items(list), names);
}

// A long list without duplicates loads on several threads as on one: the
// first of equal names (ASCII case aside) in the record's order, the same
// index, the same message for a record cut short. The names run over more
// than one batch, with case variants of names of the batch before and of
// their own batch.
TEST(SerStringArray, LoadOnThreadsGivesTheListOfOneThread) {
    std::mt19937 rng(23);
    std::vector<std::string> names;
    const size_t count = 300000;
    names.reserve(count);
    for (size_t i = 0; i < count; ++i) {
        if (i > 0 && rng() % 3 == 0) {
            std::string copy = names[rng() % i];
            for (char& c : copy)
                if (rng() % 2)
                    c = static_cast<char>(std::toupper(static_cast<unsigned char>(c)));
            names.push_back(copy);
        } else {
            names.push_back("n" + std::to_string(rng() % 1000000) + "x.com");
        }
    }
    CSerStringArray written(false);
    for (const std::string& name : names)
        written.AddName(name);
    written.SetCurrent(5);
    std::string record;
    {
        velkarn::StringSink sink(record);
        velkarn::Archive ar(sink);
        written.Store(ar);
        ar.Close();
    }

    for (const bool cut : {false, true}) {
        const std::string bytes = cut ? record.substr(0, record.size() - 3) : record;
        // What the list must hold: each name unless one equal to it came before.
        std::vector<std::string> expected;
        std::set<std::string> seen;
        for (size_t i = 0; i < (cut ? count - 1 : count); ++i) {
            std::string folded = names[i];
            velkarn::ToLowerAscii(folded);
            if (seen.insert(folded).second)
                expected.push_back(names[i]);
        }
        for (const unsigned threads : {1u, 2u, 4u}) {
            SCOPED_TRACE(std::string(cut ? "cut short, " : "whole, ") + std::to_string(threads) +
                         " threads");
            velkarn::MemorySource source(bytes);
            velkarn::Archive ar(source);
            CSerStringArray list(true);
            list.Load(ar, threads);
            EXPECT_EQ(ar.Messages().size(), cut ? 1u : 0u);
            ASSERT_EQ(list.GetSize(), expected.size());
            size_t wrong = 0;
            for (size_t i = 0; i < expected.size(); ++i)
                wrong += list.ItemView(i) != expected[i] ||
                         list.FindName(expected[i]) != static_cast<int64_t>(i);
            EXPECT_EQ(wrong, 0u);
            EXPECT_EQ(list.GetCurrent(), 5);
            // The index takes the next names as it would have.
            EXPECT_FALSE(list.AddName(names[0]));
            EXPECT_TRUE(list.AddName("fresh.example"));
        }
    }
}
