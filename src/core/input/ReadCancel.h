#pragma once

#include <atomic>

namespace velkarn {

// Stops, from any thread, the reads of the pipes and devices opened with it
// (InputFile): a read that waits for a writer who may never write, or for
// a writer's next bytes, fails at once once Cancel is called, so that the
// thread reading can be joined instead of waited for. Regular files are
// read as ever: their reads end by themselves.
class ReadCancel {
public:
    ReadCancel();
    ~ReadCancel();
    ReadCancel(const ReadCancel&) = delete;
    ReadCancel& operator=(const ReadCancel&) = delete;

    // Any thread, any number of times.
    void Cancel();
    bool Cancelled() const { return m_cancelled.load(std::memory_order_acquire); }
    // What a read waits on beside its file: readable once cancelled. -1 where
    // the system gives no such handle (reads are then not stopped).
    int WaitHandle() const { return m_wait[0]; }

private:
    std::atomic<bool> m_cancelled{false};
    int m_wait[2] = {-1, -1};
};

}  // namespace velkarn
