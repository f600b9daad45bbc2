#pragma once

#include <string>
#include <string_view>
#include <vector>

namespace velkarn {

// Opens the address in the user's default web browser. On Windows, when the
// system cannot hand the address on, the browser registered for web pages is
// started on it directly. False when nothing could be opened; callers show
// nothing either way.
bool OpenWebAddress(const std::string& address);

// The command line that starts a registered web browser on the address: the
// registered command up to its placeholder ("%1" in quotes, else "%1"; the
// whole command when it has none), a blank and the address as it is.
std::string BrowserCommandLine(std::string_view registeredCommand, std::string_view address);

namespace testing {
// While recording, OpenWebAddress records the address and reports it opened;
// no browser starts.
void RecordWebAddresses(bool on);
// The addresses recorded, oldest first; cleared by the call.
std::vector<std::string> TakeWebAddresses();
}  // namespace testing

}  // namespace velkarn
