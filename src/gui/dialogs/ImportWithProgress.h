#pragma once

#include <chrono>
#include <cstddef>
#include <cstdint>
#include <functional>
#include <string_view>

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

namespace testing {
// While set, a running import reads the time from this clock instead of the
// system's, so that a test, not the machine's speed, decides after how many
// names the import lets events through. Cleared by ClearImportClock.
using ImportClock = std::function<std::chrono::steady_clock::time_point()>;
void SetImportClock(ImportClock clock);
void ClearImportClock();
}  // namespace testing

}  // namespace velkarn
