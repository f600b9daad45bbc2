#include "core/run/InputListSource.h"

#include <algorithm>
#include <string_view>

#include "core/list/SerStringArray.h"
#include "core/run/PipelineFeed.h"
#include "core/run/RunHold.h"

namespace velkarn {

void InputListSource::Feed(PipelineFeed& feed) {
    size_t count = 0;
    {
        std::lock_guard<std::mutex> guard(m_lock);
        count = m_list.GetSize();
    }
    for (size_t i = 0; i < count;) {
        if (feed.Stopped())
            break;
        FilterBatch& batch = feed.Current();
        {
            // A whole batch under one lock: with the sink taking the lock
            // too, short steps would make the two wait on each other.
            const std::unique_lock<std::mutex> guard = feed.LockHelping(m_lock);
            const size_t size = m_list.GetSize();
            // The names side by side in the list go over in one copy.
            const size_t listed = std::min(count, size);
            while (i < count && !feed.Full()) {
                if (i >= listed) {
                    batch.AddName(std::string_view());
                    ++i;
                    continue;
                }
                i += m_list.CopyRunTo(i,
                                      std::min(listed - i, feed.BatchNames() - batch.InputCount()),
                                      feed.BatchBytes(), batch.m_inBytes, batch.m_inEnds);
            }
            // Set under the lock, so whoever holds it sees how far the
            // reading has come.
            feed.SetProgress(static_cast<int32_t>((i - 1) * 100 / count));
        }
        PassRunPoint(RunPoint::BatchRead);
        // Never while holding the lock: the sink needs it to make room.
        if (feed.Full() && !feed.Submit())
            break;
    }
}

}  // namespace velkarn
