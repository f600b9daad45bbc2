/*
 * Hands a web address to the desktop and, on Windows, falls back to starting the command
 * registered for ".htm" files. While recording is on, the address goes into a list instead and
 * neither path runs. The fallback reads two registry defaults in turn, the file type and then that
 * type's open command, and joins the command with the address through BrowserCommandLine. The
 * recording switch and the list are function-local statics shared with the testing functions.
 */
#include "platform/widgets/WebLink.h"

#include <QDesktopServices>
#include <QString>
#include <QUrl>

#ifdef Q_OS_WIN
#include <windows.h>
#endif

namespace velkarn {

namespace {

bool& Recording() {
    static bool recording = false;
    return recording;
}

std::vector<std::string>& Recorded() {
    static std::vector<std::string> addresses;
    return addresses;
}

#ifdef Q_OS_WIN
// The default (unnamed) value of a key: 0 with the value, or the system's
// error code of opening the key or reading the value.
LONG ReadRegistryDefault(HKEY root, const std::wstring& subkey, std::wstring& value) {
    HKEY key = nullptr;
    LONG result = RegOpenKeyExW(root, subkey.c_str(), 0, KEY_QUERY_VALUE, &key);
    if (result != ERROR_SUCCESS)
        return result;
    // Zeroed, so a value of up to 259 characters stored without its closing zero still ends at
    // one; a longer value makes the query fail.
    wchar_t buffer[260] = {};
    // One character stays free for the closing zero the value may lack.
    DWORD size = sizeof(buffer) - sizeof(wchar_t);
    result =
        RegQueryValueExW(key, nullptr, nullptr, nullptr, reinterpret_cast<BYTE*>(buffer), &size);
    // Closed before the result is checked, so a failed read releases the key too.
    RegCloseKey(key);
    if (result != ERROR_SUCCESS)
        return result;
    value.assign(buffer);
    return 0;
}

// Starts the browser registered for web pages (the command of the file type
// of ".htm") on the address.
bool StartRegisteredBrowser(const std::string& address) {
    std::wstring fileType;
    if (ReadRegistryDefault(HKEY_CLASSES_ROOT, L".htm", fileType) != 0)
        return false;
    std::wstring command;
    if (ReadRegistryDefault(HKEY_CLASSES_ROOT, fileType + L"\\shell\\open\\command", command) != 0)
        return false;
    const QByteArray registered = QString::fromStdWString(command).toUtf8();
    const std::string line = BrowserCommandLine(
        std::string_view(registered.constData(), static_cast<size_t>(registered.size())), address);
    // CreateProcessW may write into the command line, so it gets a mutable string of its own.
    std::wstring commandLine =
        QString::fromUtf8(line.data(), static_cast<qsizetype>(line.size())).toStdWString();
    STARTUPINFOW startup{};
    startup.cb = sizeof(startup);
    startup.dwFlags = STARTF_USESHOWWINDOW;
    startup.wShowWindow = SW_SHOWNORMAL;
    PROCESS_INFORMATION process{};
    if (!CreateProcessW(nullptr, commandLine.data(), nullptr, nullptr, FALSE, 0, nullptr, nullptr,
                        &startup, &process))
        return false;
    // Closing the two handles does not end the browser; it only gives up this process's hold on
    // it.
    CloseHandle(process.hThread);
    CloseHandle(process.hProcess);
    return true;
}
#endif

}  // namespace

bool OpenWebAddress(const std::string& address) {
    if (Recording()) {
        Recorded().push_back(address);
        return true;
    }
    const QUrl url(QString::fromUtf8(address.data(), static_cast<qsizetype>(address.size())));
    if (QDesktopServices::openUrl(url))
        return true;
#ifdef Q_OS_WIN
    return StartRegisteredBrowser(address);
#else
    return false;
#endif
}

std::string BrowserCommandLine(std::string_view registeredCommand, std::string_view address) {
    std::string_view program = registeredCommand;
    // The quoted form is looked for first so that its opening quote is cut off too: b.exe "%1"
    // with a.com gives b.exe, two blanks and a.com, as the blank before the placeholder stays.
    // Whatever follows the placeholder is dropped.
    size_t placeholder = program.find("\"%1\"");
    if (placeholder == std::string_view::npos)
        placeholder = program.find("%1");
    if (placeholder != std::string_view::npos)
        program = program.substr(0, placeholder);
    std::string line(program);
    line += ' ';
    line += address;
    return line;
}

namespace testing {
void RecordWebAddresses(bool on) {
    Recording() = on;
}
std::vector<std::string> TakeWebAddresses() {
    std::vector<std::string> out;
    out.swap(Recorded());
    return out;
}
}  // namespace testing

}  // namespace velkarn
