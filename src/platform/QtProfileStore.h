#pragma once

#include <QString>
#include <memory>

#include "core/storage/ProfileStore.h"

class QSettings;

namespace velkarn {

// The settings store on QSettings: the registry key below the organisation on
// Windows, an INI file in the user's config folder on Linux. Every call opens
// the store afresh and rereads a file changed by another process.
class QtProfileStore : public ProfileStore {
public:
    // The user's store of the given application below "Quorvel Technologies".
    static std::unique_ptr<QtProfileStore> ForApplication(const QString& application);
    // The user's store of this program: the application name is the program
    // file's base name.
    static std::unique_ptr<QtProfileStore> ForThisProgram();
    // A store in the given INI file (tests, and users who keep several setups).
    static std::unique_ptr<QtProfileStore> ForIniFile(const QString& path);

    int GetProfileInt(std::string_view section, std::string_view entry,
                      int nDefault) const override;
    std::string GetProfileString(std::string_view section, std::string_view entry,
                                 std::string_view def = {}) const override;
    bool WriteProfileInt(std::string_view section, std::string_view entry, int value) override;
    bool WriteProfileString(std::string_view section, std::string_view entry,
                            std::string_view value) override;
    void RemoveValue(std::string_view section, std::string_view entry) override;

    // Where the values live (a file path, or the registry key on Windows).
    QString Location() const;
    // The settings folder: the folder of the file, or where the values are
    // in the registry, the user's folder of this program's settings files.
    // Files that belong with the settings (the user's presets) go there.
    QString Folder() const;

private:
    QtProfileStore() = default;
    std::unique_ptr<QSettings> Open() const;

    QString m_iniFile;      // set: a file of our own
    QString m_application;  // otherwise: the user's native store
};

}  // namespace velkarn
