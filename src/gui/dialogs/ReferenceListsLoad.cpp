/*
 * Reads the named lists in turn on the calling thread, each through its own ReferenceFiles reader.
 * The reader's progress hook drives one CProgressDlg shared by both lists, and returning false
 * from it ends the read as cancelled. Names collect in local entries and reach the settings only
 * after both lists are through, so an early return leaves the settings' names alone.
 */
#include "gui/dialogs/ReferenceListsLoad.h"

#include <QDir>
#include <QLabel>
#include <QProgressBar>
#include <QString>
#include <algorithm>
#include <memory>
#include <string>
#include <vector>

#include "core/filters/FilterSettings.h"
#include "core/filters/ReferenceFiles.h"
#include "core/input/ImportNames.h"
#include "gui/Resource.h"
#include "gui/dialogs/ProgressDlg.h"
#include "platform/MessageBox.h"
#include "platform/widgets/WaitCursor.h"

namespace velkarn {

bool LoadReferenceLists(FilterSettings& settings, const ProfileStore& store, QWidget* owner,
                        std::chrono::milliseconds delay) {
    struct List {
        const char* what;
        const std::string& file;
        std::shared_ptr<const ReferenceNames> names;
    };
    List lists[] = {{"reject list", settings.m_strRejectList, nullptr},
                    {"keep list", settings.m_strKeepList, nullptr}};
    if (settings.m_strRejectList.empty() && settings.m_strKeepList.empty())
        return true;

    CWaitCursor wait;
    const SeparatorSet seps = DefaultSeparators(store);
    // One clock covers both lists: with a delay of 400 ms, a first list that took 300 ms leaves
    // the second 100 ms before the dialog shows.
    const auto start = std::chrono::steady_clock::now();
    std::unique_ptr<CProgressDlg> dlg;
    std::vector<std::string> warnings;
    for (List& list : lists) {
        // An unnamed list keeps its null names, and the assignment at the end then clears what the
        // settings held for it.
        if (list.file.empty())
            continue;
        ReferenceFiles reader(settings, seps);
        reader.SetWarningHook([&warnings](const std::string& w) { warnings.push_back(w); });
        reader.SetProgressHook(
            [&](const std::string& file, uint64_t bytes, uint64_t size, uint64_t names) {
                if (!dlg) {
                    if (std::chrono::steady_clock::now() - start < delay)
                        return true;
                    dlg = std::make_unique<CProgressDlg>();
                    dlg->Create(owner);
                    dlg->Bar()->setRange(0, 1000);
                    // Nothing here updates the percent label, so it would stay at its initial " 0
                    // %".
                    if (auto* percent =
                            dlg->findChild<QLabel*>(QLatin1String(res::IDC_PROGDLG_PERCENT.name)))
                        percent->hide();
                }
                // This call also handles pending events, so it is what keeps the dialog painted
                // and lets a press of Cancel arrive during the read.
                if (dlg->IsCancelled())
                    return false;
                dlg->SetStatusText(QStringLiteral("Reading the %1 %2: %3 names")
                                       .arg(QLatin1String(list.what),
                                            QDir::toNativeSeparators(QString::fromStdString(file)))
                                       .arg(static_cast<qulonglong>(names)));
                dlg->Bar()->setVisible(size != 0);
                // Skips the division when the size is zero. The bar counts thousandths: 1,500 of
                // 6,000 bytes gives 250, and min holds it at 1000 should bytes pass size.
                if (size != 0)
                    dlg->Bar()->setValue(static_cast<int>(std::min(bytes, size) * 1000 / size));
                return true;
            });
        ReferenceFiles::Result result = reader.Load({list.file});
        if (result.cancelled) {
            if (dlg)
                dlg->DestroyWindow();
            return false;
        }
        if (!result.names) {
            // The application-modal dialog goes first, so that it does not stand over the message
            // box.
            if (dlg)
                dlg->DestroyWindow();
            ShowMessageBox(
                owner, QStringLiteral("The %1 could not be read: %2\nNothing was filtered.")
                           .arg(QLatin1String(list.what), QString::fromStdString(result.error)));
            return false;
        }
        list.names = std::move(result.names);
    }
    if (dlg)
        dlg->DestroyWindow();
    if (!warnings.empty()) {
        // A zone's skipped lines are told, so that none go missing unsaid.
        QString text =
            QStringLiteral("A list was read as a zone file; some of its lines were skipped:");
        for (const std::string& warning : warnings)
            text += QStringLiteral("\n") + QString::fromStdString(warning);
        ShowMessageBox(owner, text);
    }
    // The indexes follow the order of the lists array: reject first, keep second.
    settings.m_rejectNames = lists[0].names;
    settings.m_keepNames = lists[1].names;
    return true;
}

}  // namespace velkarn
