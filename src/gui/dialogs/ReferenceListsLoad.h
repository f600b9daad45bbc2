#pragma once

#include <chrono>

class QWidget;

namespace velkarn {

struct FilterSettings;
class ProfileStore;

// How long a list is read before a progress dialog shows: a small file comes
// and goes without one.
inline constexpr std::chrono::milliseconds kReferenceProgressDelay{400};

// Reads the files of the reject and keep lists the settings name, as Go
// needs them, into settings. A file read for longer than the delay gets a
// progress dialog with Cancel. A file that cannot be read (or memory running
// out) is named in a message box; false then, and false after Cancel, with
// settings as they were: nothing is to start.
bool LoadReferenceLists(FilterSettings& settings, const ProfileStore& store, QWidget* owner,
                        std::chrono::milliseconds delay = kReferenceProgressDelay);

}  // namespace velkarn
