/*
 * Keeps integer and text settings under a section and an entry name, with QSettings doing the
 * storage. A factory fixes the place once, as an INI path or an application name, and Open turns
 * that into a QSettings object which the calling method uses and drops. Reads give the caller's
 * default for a missing key; the two writes sync before they report success.
 */
#include "platform/QtProfileStore.h"

#include <QCoreApplication>
#include <QFileInfo>
#include <QSettings>
#include <QStandardPaths>
#include <QVariant>

#include "core/storage/Settings.h"

namespace velkarn {

namespace {

// The slash is QSettings' group separator: section "View" and entry "Width" give "View/Width",
// stored in an INI file as Width under [View].
QString Key(std::string_view section, std::string_view entry) {
    return QString::fromUtf8(section.data(), static_cast<qsizetype>(section.size())) +
           QLatin1Char('/') + QString::fromUtf8(entry.data(), static_cast<qsizetype>(entry.size()));
}

QString FromView(std::string_view s) {
    return QString::fromUtf8(s.data(), static_cast<qsizetype>(s.size()));
}

}  // namespace

std::unique_ptr<QtProfileStore> QtProfileStore::ForApplication(const QString& application) {
    std::unique_ptr<QtProfileStore> store(new QtProfileStore);
    store->m_application = application;
    return store;
}

// Only the last suffix is cut, so "tool.beta.exe" gives "tool.beta", and a renamed program file
// reads other settings. The path is empty until a QCoreApplication exists; the fixed name then
// stands in.
std::unique_ptr<QtProfileStore> QtProfileStore::ForThisProgram() {
    QString name = QFileInfo(QCoreApplication::applicationFilePath()).completeBaseName();
    if (name.isEmpty())
        name = FromView(settings::kApplication);
    return ForApplication(name);
}

// The path must not be empty, since Open takes an empty one to mean the native store.
std::unique_ptr<QtProfileStore> QtProfileStore::ForIniFile(const QString& path) {
    std::unique_ptr<QtProfileStore> store(new QtProfileStore);
    store->m_iniFile = path;
    return store;
}

std::unique_ptr<QSettings> QtProfileStore::Open() const {
    std::unique_ptr<QSettings> s;
    if (!m_iniFile.isEmpty())
        s = std::make_unique<QSettings>(m_iniFile, QSettings::IniFormat);
    else
        s = std::make_unique<QSettings>(QSettings::NativeFormat, QSettings::UserScope,
                                        FromView(settings::kOrganization), m_application);
    // Rereads the store when another process changed it since it was last read.
    s->sync();
    return s;
}

QString QtProfileStore::Location() const {
    return Open()->fileName();
}

QString QtProfileStore::Folder() const {
    const std::unique_ptr<QSettings> s = Open();
    // A registry location is no absolute file path, so it has no folder to return.
    if (s->format() == QSettings::NativeFormat && !QFileInfo(s->fileName()).isAbsolute())
        return QStandardPaths::writableLocation(QStandardPaths::GenericConfigLocation) +
               QLatin1Char('/') + FromView(settings::kOrganization);
    return QFileInfo(s->fileName()).absolutePath();
}

int QtProfileStore::GetProfileInt(std::string_view section, std::string_view entry,
                                  int nDefault) const {
    const QVariant v = Open()->value(Key(section, entry));
    if (!v.isValid())
        return nDefault;
    if (v.typeId() == QMetaType::Int || v.typeId() == QMetaType::UInt ||
        v.typeId() == QMetaType::LongLong || v.typeId() == QMetaType::ULongLong)
        return static_cast<int>(v.toLongLong());
    // An INI file gives every value back as text.
    int parsed = 0;
    if (v.typeId() == QMetaType::QString && ParseWholeInt(v.toString().toStdString(), parsed))
        return parsed;
    return nDefault;
}

std::string QtProfileStore::GetProfileString(std::string_view section, std::string_view entry,
                                             std::string_view def) const {
    const QVariant v = Open()->value(Key(section, entry));
    if (!v.isValid())
        return std::string(def);
    // QSettings splits unquoted INI text at commas: red,blue arrives as a list of two and is
    // joined again here.
    if (v.typeId() == QMetaType::QStringList)
        return v.toStringList().join(QLatin1Char(',')).toStdString();
    return v.toString().toStdString();
}

bool QtProfileStore::WriteProfileInt(std::string_view section, std::string_view entry, int value) {
    auto s = Open();
    s->setValue(Key(section, entry), value);
    // An INI value is only in memory until this sync, so the status means nothing about the file
    // before it.
    s->sync();
    return s->status() == QSettings::NoError;
}

bool QtProfileStore::WriteProfileString(std::string_view section, std::string_view entry,
                                        std::string_view value) {
    auto s = Open();
    s->setValue(Key(section, entry), FromView(value));
    s->sync();
    return s->status() == QSettings::NoError;
}

void QtProfileStore::RemoveValue(std::string_view section, std::string_view entry) {
    auto s = Open();
    // An empty entry would remove the whole section, because QSettings drops the trailing slash
    // and removes a group with its keys.
    s->remove(Key(section, entry));
    s->sync();
}

}  // namespace velkarn
