#include "platform/widgets/FileChooser.h"

#include <QDir>
#include <QFile>
#include <QFileDialog>
#include <QFileInfo>
#include <algorithm>
#include <cstring>
#include <deque>
#include <ios>
#include <new>
#include <optional>
#include <utility>

#include "core/storage/Archive.h"
#include "core/storage/AtomicFileSink.h"
#include "core/storage/ProfileStore.h"
#include "core/storage/Settings.h"
#include "platform/MessageBox.h"
#include "platform/ProgramFolder.h"

namespace velkarn {

// "*.*" means every file only to Windows; elsewhere it would hide the files
// without an extension, which plain name lists often are.
#ifdef Q_OS_WIN
const QString kTextFileFilter = QStringLiteral("Text Files (*.txt);;All Files (*.*)");
const QString kOpenTextFileFilter = QStringLiteral(
    "All Supported Files (*.txt *.csv *.gz *.zone *.db hosts *.hosts);;Text Files (*.txt);;"
    "CSV Files (*.csv *.csv.gz);;Compressed Text Files (*.gz);;"
    "Zone Files (*.zone *.zone.gz *.db);;Hosts Files (hosts *.hosts);;All Files (*.*)");
#else
const QString kTextFileFilter = QStringLiteral("Text Files (*.txt);;All Files (*)");
const QString kOpenTextFileFilter = QStringLiteral(
    "All Supported Files (*.txt *.csv *.gz *.zone *.db hosts *.hosts);;Text Files (*.txt);;"
    "CSV Files (*.csv *.csv.gz);;Compressed Text Files (*.gz);;"
    "Zone Files (*.zone *.zone.gz *.db);;Hosts Files (hosts *.hosts);;All Files (*)");
#endif

namespace {

std::deque<std::optional<QString>>& Queue() {
    static std::deque<std::optional<QString>> queue;
    return queue;
}
QString& CloseFault() {
    static QString fault;
    return fault;
}
QList<testing::ChooserShown>& Shown() {
    static QList<testing::ChooserShown> shown;
    return shown;
}

// Runs the chooser from the test queue instead of showing it. An answer that
// the chooser does not accept (a missing file to open, a folder) leaves it
// open, so the next queued answer is tried.
bool RunQueued(QFileDialog& dlg) {
    while (!Queue().empty()) {
        const std::optional<QString> answer = Queue().front();
        Queue().pop_front();
        if (!answer)
            return false;
        dlg.selectFile(*answer);
        const QStringList files = dlg.selectedFiles();
        // The real chooser answers a missing file with a window of its own.
        if (dlg.acceptMode() == QFileDialog::AcceptOpen &&
            (files.isEmpty() || !QFileInfo::exists(files.first())))
            continue;
        static_cast<QDialog&>(dlg).accept();  // public in the base class
        if (dlg.result() == QDialog::Accepted)
            return true;
    }
    return false;
}

QString ToQString(const std::string& s) {
    return QString::fromUtf8(s.data(), static_cast<qsizetype>(s.size()));
}

void ShowFileError(QWidget* parent, bool reading, const QString& path, const QString& error) {
    const QString text = reading ? QStringLiteral("An error occurred while reading %1.\n%2")
                                 : QStringLiteral("An error occurred while writing %1.\n%2");
    ShowMessageBox(parent, text.arg(QDir::toNativeSeparators(path), error));
}

}  // namespace

bool PromptForFile(ProfileStore& store, bool bOpen, QString& path, const QString& filter,
                   const QString& defaultExt, const QString& title, QWidget* parent) {
    const QByteArray extBytes = defaultExt.toUtf8();
    const SettingDef remembered = settings::Str(
        settings::kSectionFilePath, std::string_view(extBytes.constData(), extBytes.size()), "");

    // The remembered value is a folder followed by a pattern such as "*.txt":
    // the chooser starts in that folder.
    const QString start =
        QDir::fromNativeSeparators(ToQString(settings::ReadString(store, remembered)));
    QString initialDir;
    QString initialFile;
    if (!start.isEmpty()) {
        const QFileInfo info(start);
        if (info.fileName().contains(QLatin1Char('*')) ||
            info.fileName().contains(QLatin1Char('?')))
            initialDir = info.path();
        else
            initialFile = start;
    }

    const bool queued = !Queue().empty();
    for (;;) {
        QFileDialog dlg(parent, title, initialDir, filter);
        dlg.setAcceptMode(bOpen ? QFileDialog::AcceptOpen : QFileDialog::AcceptSave);
        dlg.setFileMode(bOpen ? QFileDialog::ExistingFile : QFileDialog::AnyFile);
        // The default extension completes a typed name to save under; a file
        // to open is opened exactly as chosen, with or without an extension.
        if (!bOpen)
            dlg.setDefaultSuffix(defaultExt);
        // The overwrite question is ours, so that a "No" can take the user back
        // to the chooser alike on every platform.
        dlg.setOption(QFileDialog::DontConfirmOverwrite, true);
        if (queued)
            dlg.setOption(QFileDialog::DontUseNativeDialog, true);
        if (!initialFile.isEmpty())
            dlg.selectFile(initialFile);

        bool ok;
        if (queued) {
            Shown().append({bOpen, title, dlg.directory().absolutePath(), dlg.nameFilters(),
                            dlg.selectedNameFilter()});
            ok = RunQueued(dlg);
        } else {
            ok = dlg.exec() == QDialog::Accepted;
        }
        const QStringList files = dlg.selectedFiles();
        if (!ok || files.isEmpty())
            return false;
        const QString chosen = files.first();

        if (!bOpen && QFileInfo::exists(chosen)) {
            const QString question =
                QStringLiteral("%1 already exists.\nDo you want to replace it?")
                    .arg(QFileInfo(chosen).fileName());
            if (ShowMessageBox(parent, question, MsgButtons::YesNo) != MsgAnswer::Yes) {
                initialDir = QFileInfo(chosen).path();
                initialFile = chosen;
                continue;
            }
        }

        // Open and save share the remembered folder, always written with the
        // default extension's pattern.
        const QString native = QDir::toNativeSeparators(chosen);
        const qsizetype sep = native.lastIndexOf(QDir::separator());
        if (sep >= 0) {
            const QByteArray value =
                (native.left(sep + 1) + QStringLiteral("*.") + defaultExt).toUtf8();
            settings::Write(store, remembered, std::string_view(value.constData(), value.size()));
        }
        path = chosen;
        return true;
    }
}

bool PromptOpenTextFile(ProfileStore& store, QString& path, const QString& title, QWidget* parent) {
    return PromptForFile(store, true, path, kOpenTextFileFilter, QStringLiteral("txt"), title,
                         parent);
}

bool PromptSaveTextFile(ProfileStore& store, QString& path, const QString& title, QWidget* parent) {
    return PromptForFile(store, false, path, kTextFileFilter, QStringLiteral("txt"), title, parent);
}

bool WriteWholeFile(const QString& path, std::string_view text, QWidget* parent) {
    // Written beside the old file and moved over it only once complete, so a
    // full disk or a failing share leaves the user's earlier file whole.
    try {
        AtomicFileSink sink(ToPath(path));
        if (!sink.IsOpen()) {
            ShowFileError(parent, false, path, ToQString(sink.Refusal()));
            return false;
        }
        sink.Write(text.data(), text.size());
        // Some write errors (network shares, quotas) only show when the file
        // is closed; the test seam stands for them.
        if (!CloseFault().isEmpty()) {
            const QByteArray fault = std::exchange(CloseFault(), QString()).toUtf8();
            throw ArchiveError(std::string(fault.constData(), static_cast<size_t>(fault.size())));
        }
        sink.Commit();
    } catch (const ArchiveError& error) {
        ShowFileError(parent, false, path, QString::fromUtf8(error.what()));
        return false;
    }
    return true;
}

bool SaveTextToChosenFile(ProfileStore& store, std::string_view text, QWidget* parent) {
    QString path;
    if (!PromptSaveTextFile(store, path, QStringLiteral("Save File Name"), parent))
        return false;
    return WriteWholeFile(path, text, parent);
}

namespace testing {
void QueueChooserFile(const QString& typedName) {
    Queue().emplace_back(typedName);
}
void QueueChooserCancel() {
    Queue().emplace_back(std::nullopt);
}
void ClearChooserQueue() {
    Queue().clear();
    Shown().clear();
    CloseFault().clear();
}
void FailNextFileClose(const QString& error) {
    CloseFault() = error;
}
QList<ChooserShown> TakeChoosersShown() {
    QList<ChooserShown> out;
    out.swap(Shown());
    return out;
}
}  // namespace testing

}  // namespace velkarn
