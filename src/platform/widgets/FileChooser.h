#pragma once

#include <QByteArray>
#include <QList>
#include <QString>
#include <QStringList>
#include <QtGlobal>
#include <string>
#include <string_view>

class QWidget;

namespace velkarn {

class ProfileStore;

// The filter of the text file choosers: text files first, then all files.
extern const QString kTextFileFilter;
// The open chooser's filter starts with every kind of file the import reads
// (text, CSV, gzip, zone files), then each kind, then all files.
extern const QString kOpenTextFileFilter;

// Shows a file chooser (open: the file must exist; save: asks before
// overwriting) that starts in the folder last chosen with the same default
// extension and remembers the chosen file's folder in section "File Path"
// under that extension. A typed name without an extension gets the default
// one. True with the chosen file's full path when the user confirmed a file.
bool PromptForFile(ProfileStore& store, bool bOpen, QString& path, const QString& filter,
                   const QString& defaultExt, const QString& title, QWidget* parent = nullptr);

// The two text file variants: filter kOpenTextFileFilter or kTextFileFilter,
// default extension "txt".
bool PromptOpenTextFile(ProfileStore& store, QString& path, const QString& title,
                        QWidget* parent = nullptr);
bool PromptSaveTextFile(ProfileStore& store, QString& path, const QString& title,
                        QWidget* parent = nullptr);

// Writes the bytes unchanged as the file's new contents, atomically: until
// they are all written the old file stays whole, and a replaced file keeps
// its permissions, owner and symlink. False, after a message naming the file
// and the reason, when the file cannot be written.
bool WriteWholeFile(const QString& path, std::string_view text, QWidget* parent = nullptr);

// The save chooser titled "Save File Name", then WriteWholeFile.
bool SaveTextToChosenFile(ProfileStore& store, std::string_view text, QWidget* parent = nullptr);

namespace testing {
// While an answer is queued no chooser window is shown: a queued name is typed
// into the chooser and confirmed (a name the chooser refuses, or one answered
// No at the overwrite question, leaves it open for the next queued answer); a
// queued cancel, or an empty queue, cancels it.
void QueueChooserFile(const QString& typedName);
void QueueChooserCancel();
// The next file written reports this error when it is closed, as a network
// share or a full quota may.
void FailNextFileClose(const QString& error);
void ClearChooserQueue();

// What a chooser answered from the queue showed when it opened.
struct ChooserShown {
    bool open;
    QString title;
    QString directory;       // absolute path of the folder it started in
    QStringList filters;     // its file type entries, in order
    QString selectedFilter;  // the entry it started with
};
QList<ChooserShown> TakeChoosersShown();
}  // namespace testing

}  // namespace velkarn
