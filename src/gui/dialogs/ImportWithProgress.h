#pragma once

#include <atomic>
#include <chrono>
#include <cstddef>
#include <cstdint>
#include <functional>
#include <string_view>

class QString;
class QWidget;

namespace velkarn {

class CSerStringArray;
class ImportObserver;
class ProfileStore;
class SeparatorSet;

// How often a running import lets events through and shows its count.
inline constexpr std::chrono::milliseconds kImportRefreshInterval{40};

// Runs an import under the wait cursor and a progress dialog (status line and
// Cancel only) that blocks input to its owner meanwhile. The import is handed the
// separators of the settings store and an observer that shows the count and
// says when Cancel was pressed; Cancel stops between names and keeps the names
// added so far. Returns the number added. With the size of the file being
// read (totalBytes), the dialog's bar shows the part of it read so far.
using ImportFunction = std::function<size_t(const SeparatorSet& seps, ImportObserver& observer)>;
size_t ImportNamesWithProgress(const ImportFunction& import, const ProfileStore& store,
                               QWidget* owner = nullptr,
                               std::chrono::milliseconds refresh = kImportRefreshInterval,
                               uint64_t totalBytes = 0);

// The same for a list that no other thread uses (a word list): cuts the text
// into names and appends them to the target.
size_t ImportNamesWithProgress(CSerStringArray& target, std::string_view text,
                               const ProfileStore& store, QWidget* owner = nullptr,
                               std::chrono::milliseconds refresh = kImportRefreshInterval);

// Runs job on a thread of its own under the wait cursor and the same progress
// dialog, for work that cannot stop between names on this thread (a lists
// file read whole): the window stays painted. Once a refresh interval (read on
// the import clock) the pending events are let through and the dialog shows
// status() and, when given, permille() on its bar; Cancel sets the flag the
// job is handed, and the dialog says cancelText until the job has ended.
// Returns whether Cancel was pressed before then. Where no thread can be had,
// job runs on this one. job must not throw.
bool RunJobWithProgress(const std::function<void(const std::atomic<bool>& cancel)>& job,
                        const std::function<QString()>& status,
                        const std::function<int()>& permille, const QString& cancelText,
                        QWidget* owner = nullptr,
                        std::chrono::milliseconds refresh = kImportRefreshInterval);

namespace testing {
// While set, a running import reads the time from this clock instead of the
// system's, so that a test, not the machine's speed, decides after how many
// names the import lets events through. Cleared by ClearImportClock.
using ImportClock = std::function<std::chrono::steady_clock::time_point()>;
void SetImportClock(ImportClock clock);
void ClearImportClock();
// While set, called on the job's thread of RunJobWithProgress before the job
// starts: a test holds the job there and looks at the window meanwhile.
void SetJobStartHook(std::function<void()> hook);
}  // namespace testing

}  // namespace velkarn
