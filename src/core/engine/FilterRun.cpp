#include "engine/FilterRun.h"

#include <algorithm>
#include <limits>
#include <mutex>
#include <system_error>
#include <vector>

#include "storage/Settings.h"

namespace velkarn {

namespace {
// Input names are copied out of the list, and survivors added to it, this many
// at a time: one lock per batch, and the output's hash buckets are fetched for
// the whole batch before the first insert.
constexpr size_t kRunBatch = 256;
}  // namespace

int32_t DecimalValue(std::string_view text) {
    size_t i = 0;
    while (i < text.size() && (text[i] == ' ' || (text[i] >= 9 && text[i] <= 13)))
        ++i;
    bool negative = false;
    if (i < text.size() && (text[i] == '+' || text[i] == '-'))
        negative = text[i++] == '-';
    // Kept within one past the 32-bit range, so a long run of digits cannot overflow.
    constexpr int64_t limit = int64_t{std::numeric_limits<int32_t>::max()} + 1;
    int64_t v = 0;
    for (; i < text.size() && text[i] >= '0' && text[i] <= '9'; ++i)
        v = std::min(v * 10 + (text[i] - '0'), limit);
    if (negative)
        return static_cast<int32_t>(-v);  // -2^31 fits
    return static_cast<int32_t>(std::min<int64_t>(v, limit - 1));
}

void TakeFilterSnapshot(EngineState& engine, const ProfileStore& store,
                        const CSerStringArray& startWords, const CSerStringArray& endWords,
                        const CSerStringArray& anyWords) {
    using namespace settings;
    engine.m_anyWords = anyWords;
    engine.m_startWords = startWords;
    engine.m_endWords = endWords;

    engine.m_bStartFilter = ReadInt(store, kStartFilter) != 0;
    engine.m_bEndFilter = ReadInt(store, kEndFilter) != 0;
    engine.m_bAnyFilter = ReadInt(store, kAnyFilter) != 0;
    engine.m_strIgnoreChars = ReadString(store, kIgnoreChars);
    engine.m_nMaxChars = DecimalValue(ReadString(store, kMaxChars));
    engine.m_nMinChars = DecimalValue(ReadString(store, kMinChars));
    engine.m_bIgnoreDoubleChar = ReadInt(store, kIgnoreDoubleChar) != 0;
    engine.m_bAddAtEnd = ReadInt(store, kAddAtEnd) != 0;
    engine.m_bAddAtStart = ReadInt(store, kAddAtStart) != 0;
    engine.m_bQualifyNames = ReadInt(store, kQualifyNames) != 0;
    engine.m_strStartWord = ReadString(store, kStartWord);
    engine.m_strEndWord = ReadString(store, kEndWord);
    engine.m_bStripTld = ReadInt(store, kStripTld) != 0;
    engine.m_bAppendFullDomain = ReadInt(store, kAppendFullDomain) != 0;
}

bool StartFilterRun(EngineState& engine, const ProfileStore& store,
                    const CSerStringArray& startWords, const CSerStringArray& endWords,
                    const CSerStringArray& anyWords) {
    // A second worker would share the snapshot with the first.
    if (engine.m_bBusy.load())
        return false;
    // The last worker has cleared m_bBusy, so this only collects the thread.
    if (engine.m_worker.joinable())
        engine.m_worker.join();
    {
        // Emptied with its memory kept: the next run's output is likely as
        // large, and fresh pages cost far more than reused ones.
        std::lock_guard<std::mutex> guard(engine.m_lock);
        engine.m_output.Clear();
    }
    TakeFilterSnapshot(engine, store, startWords, endWords, anyWords);
    engine.m_bAbort = false;
    engine.m_nProgress = 0;
    engine.m_bBusy = true;
    try {
        engine.m_worker = std::thread(FilterThreadProc, &engine);
    } catch (const std::system_error&) {
        engine.m_bBusy = false;
        return false;
    }
    return true;
}

unsigned FilterThreadProc(EngineState* engine) {
    EngineState& e = *engine;
    try {
        const FilterRules rules(e);
        size_t count = 0;
        {
            std::lock_guard<std::mutex> guard(e.m_lock);
            count = e.m_input.GetSize();
        }

        // Buffers kept for the whole run, so a name costs no allocation. Each
        // output name is written straight to the end of the batch's output bytes.
        std::string inBytes;
        std::vector<size_t> inEnds;
        std::vector<char> outBytes(4096);
        std::vector<size_t> outEnds;
        std::vector<std::string_view> outViews;
        inEnds.reserve(kRunBatch);
        outEnds.reserve(kRunBatch);
        outViews.reserve(kRunBatch);

        bool stopped = false;
        for (size_t i = 0; i < count && !stopped;) {
            const size_t batchEnd = std::min(count, i + kRunBatch);
            inBytes.clear();
            inEnds.clear();
            {
                // The list may have shrunk since the run began: an index past its
                // end reads as an empty name.
                std::lock_guard<std::mutex> guard(e.m_lock);
                const size_t size = e.m_input.GetSize();
                for (size_t j = i; j < batchEnd; ++j) {
                    if (j < size)
                        inBytes.append(e.m_input.ItemView(j));
                    inEnds.push_back(inBytes.size());
                }
            }

            outEnds.clear();
            size_t used = 0;
            size_t begin = 0;
            for (size_t j = i; j < batchEnd; ++j) {
                e.m_nProgress.store(static_cast<int32_t>(j * 100 / count),
                                    std::memory_order_relaxed);
                if (e.m_bAbort.load(std::memory_order_relaxed)) {
                    stopped = true;
                    break;
                }
                const size_t end = inEnds[j - i];
                const std::string_view in(inBytes.data() + begin, end - begin);
                begin = end;
                const size_t room = rules.OutputRoom(in.size());
                if (outBytes.size() - used < room)
                    outBytes.resize(2 * (used + room));
                size_t len = 0;
                if (rules.Apply(in, outBytes.data() + used, len) == FilterVerdict::Passed) {
                    used += len;
                    outEnds.push_back(used);
                }
            }

            if (!outEnds.empty()) {
                outViews.clear();
                size_t from = 0;
                for (size_t to : outEnds) {
                    outViews.emplace_back(outBytes.data() + from, to - from);
                    from = to;
                }
                std::lock_guard<std::mutex> guard(e.m_lock);
                e.m_output.AddNames(outViews.data(), outViews.size());
            }
            i = batchEnd;
        }
    } catch (...) {
        // Out of memory or a list at its size limit: the run ends with the
        // names it has produced, as after an abort.
    }
    e.m_bBusy.store(false, std::memory_order_release);
    return 0;
}

void WaitForFilterRun(EngineState& engine) {
    if (engine.m_worker.joinable())
        engine.m_worker.join();
}

FilterVerdict ProcessName(const EngineState& engine, std::string& name) {
    const FilterRules rules(engine);
    std::string out;
    const FilterVerdict verdict = rules.Apply(name, out);
    if (verdict == FilterVerdict::Passed)
        name.swap(out);
    return verdict;
}

std::string_view VerdictName(FilterVerdict verdict) {
    switch (verdict) {
        case FilterVerdict::Passed:
            return "passed";
        case FilterVerdict::Length:
            return "length";
        case FilterVerdict::IgnoreChars:
            return "ignore chars";
        case FilterVerdict::DoubleChar:
            return "double char";
        case FilterVerdict::AnyWords:
            return "any words";
        case FilterVerdict::StartWords:
            return "start words";
        case FilterVerdict::EndWords:
            return "end words";
    }
    return "unknown";
}

}  // namespace velkarn
