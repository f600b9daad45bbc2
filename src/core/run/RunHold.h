#pragma once

#include <chrono>
#include <cstdint>
#include <memory>

namespace velkarn {

// Places in a filter run where a test may hold the run still, so that it
// looks at or changes the lists while the run is at a known point instead of
// racing it: after the reading thread has read a batch of the input list
// (holding no lock), and after a batch's names have been added to the output
// list (on whichever thread adds them, holding no lock).
enum class RunPoint { BatchRead, BatchAdded, Count };

// Called at a point: costs one relaxed atomic load when no test holds there.
void PassRunPoint(RunPoint point);

namespace testing {

// Holds the next run the nth time it passes the point (counting from 1),
// until Release or the end of the hold; the times after that pass freely.
// Only one hold a point at a time.
class RunHold {
public:
    explicit RunHold(RunPoint point, uint64_t nth = 1);
    ~RunHold();  // releases the run and removes the hold
    RunHold(const RunHold&) = delete;
    RunHold& operator=(const RunHold&) = delete;

    // Waits until the run is held at the point; false if it did not get there
    // within the limit (a run that never comes fails its test, not hangs it).
    bool WaitUntilHeld(std::chrono::milliseconds limit = std::chrono::seconds(120));
    // Lets the held run go on (also before it has got there: then it passes).
    void Release();

    struct State;

private:
    RunPoint m_point;
    std::shared_ptr<State> m_state;
};

}  // namespace testing

}  // namespace velkarn
