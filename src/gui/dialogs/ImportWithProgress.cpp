#include "gui/dialogs/ImportWithProgress.h"

#include <QLabel>
#include <QProgressBar>
#include <QString>

#include "core/input/ImportNames.h"
#include "gui/Resource.h"
#include "gui/dialogs/ProgressDlg.h"
#include "platform/widgets/WaitCursor.h"

namespace velkarn {

namespace {

// Asked between names; it looks at the clock only every few names and goes to
// the dialog only when the refresh interval has passed, so that a long import
// spends its time importing rather than redrawing.
class ThrottledImportObserver final : public ImportObserver {
public:
    ThrottledImportObserver(CProgressDlg& dlg, std::chrono::milliseconds refresh)
        : m_dlg(dlg), m_refresh(refresh), m_last(std::chrono::steady_clock::now()) {}

    bool IsCancelled(size_t addedSoFar) override {
        if (++m_calls % kClockStride != 0)
            return false;
        const auto now = std::chrono::steady_clock::now();
        if (now - m_last < m_refresh)
            return false;
        m_last = now;
        if (m_dlg.IsCancelled())
            return true;
        m_dlg.SetStatusText(QStringLiteral("%1 names imported").arg(addedSoFar));
        return false;
    }

private:
    static constexpr unsigned kClockStride = 16;

    CProgressDlg& m_dlg;
    std::chrono::milliseconds m_refresh;
    std::chrono::steady_clock::time_point m_last;
    unsigned m_calls = 0;
};

}  // namespace

size_t ImportNamesWithProgress(const ImportFunction& import, const ProfileStore& store,
                               QWidget* owner, std::chrono::milliseconds refresh) {
    CWaitCursor wait;
    const SeparatorSet seps = DefaultSeparators(store);

    CProgressDlg dlg;
    dlg.Create(owner);
    dlg.SetStatusText(QStringLiteral("Importing Domain Names"));
    dlg.Bar()->hide();
    if (auto* percent = dlg.findChild<QLabel*>(QLatin1String(res::IDC_PROGDLG_PERCENT.name)))
        percent->hide();

    ThrottledImportObserver observer(dlg, refresh);
    const size_t added = import(seps, observer);
    dlg.DestroyWindow();
    return added;
}

size_t ImportNamesWithProgress(CSerStringArray& target, std::string_view text,
                               const ProfileStore& store, QWidget* owner,
                               std::chrono::milliseconds refresh) {
    return ImportNamesWithProgress(
        [&target, text](const SeparatorSet& seps, ImportObserver& observer) {
            return ImportNames(target, text, seps, nullptr, &observer);
        },
        store, owner, refresh);
}

}  // namespace velkarn
