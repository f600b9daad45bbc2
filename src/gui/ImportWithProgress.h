#pragma once

#include <chrono>
#include <cstddef>
#include <mutex>
#include <string_view>

class QWidget;

namespace velkarn {

class CSerStringArray;
class ProfileStore;

// How often a running import lets events through and shows its count.
inline constexpr std::chrono::milliseconds kImportRefreshInterval{40};

// Cuts the text into names at the separators of the settings store and
// appends them to the target, under the wait cursor and a progress dialog
// (status line and Cancel only) that disables its owner meanwhile. Pass the
// lists' lock when the target is the input or the output list. Cancel stops
// between names and keeps the names added so far. Returns the number added.
size_t ImportNamesWithProgress(CSerStringArray& target, std::string_view text,
                               const ProfileStore& store, std::mutex* lock,
                               QWidget* owner = nullptr,
                               std::chrono::milliseconds refresh = kImportRefreshInterval);

}  // namespace velkarn
