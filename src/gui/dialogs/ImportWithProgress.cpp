#include "gui/dialogs/ImportWithProgress.h"

#include <QLabel>
#include <QLocale>
#include <QProgressBar>
#include <QString>
#include <algorithm>
#include <condition_variable>
#include <mutex>
#include <utility>

#include "core/base/JobThreads.h"
#include "core/input/ImportNames.h"
#include "gui/Resource.h"
#include "gui/dialogs/ProgressDlg.h"
#include "platform/widgets/WaitCursor.h"

namespace velkarn {

namespace {

testing::ImportClock& InjectedClock() {
    static testing::ImportClock clock;
    return clock;
}

std::function<void()>& JobStartHook() {
    static std::function<void()> hook;
    return hook;
}

std::chrono::steady_clock::time_point Now() {
    const testing::ImportClock& clock = InjectedClock();
    return clock ? clock() : std::chrono::steady_clock::now();
}

// Asked between names; it looks at the clock only every few names and goes to
// the dialog only when the refresh interval has passed, so that a long import
// spends its time importing rather than redrawing.
class ThrottledImportObserver final : public ImportObserver {
public:
    ThrottledImportObserver(CProgressDlg& dlg, std::chrono::milliseconds refresh,
                            uint64_t totalBytes)
        : m_dlg(dlg), m_refresh(refresh), m_last(Now()), m_total(totalBytes) {}

    // Only stores the position; the bar moves at the next refresh in IsCancelled.
    void BytesRead(uint64_t bytesIn) override { m_bytes = bytesIn; }

    bool IsCancelled(size_t addedSoFar) override {
        if (++m_calls % kClockStride != 0)
            return false;
        const auto now = Now();
        if (now - m_last < m_refresh)
            return false;
        m_last = now;
        if (m_dlg.IsCancelled())
            return true;
        // Grouped, so that the dialog does not widen as the number grows.
        m_dlg.SetStatusText(
            QStringLiteral("%1 names imported")
                .arg(QLocale(QLocale::English).toString(static_cast<qulonglong>(addedSoFar))));
        if (m_total != 0) {
            // Per mille, so that the bar moves on a file of gigabytes too.
            m_dlg.Bar()->setValue(
                static_cast<int>(std::min<uint64_t>(m_bytes, m_total) * 1000 / m_total));
        }
        return false;
    }

private:
    static constexpr unsigned kClockStride = 16;

    CProgressDlg& m_dlg;
    std::chrono::milliseconds m_refresh;
    std::chrono::steady_clock::time_point m_last;
    unsigned m_calls = 0;
    uint64_t m_total;
    uint64_t m_bytes = 0;
};

// The progress dialog of a long job: its text, and a bar in thousandths
// when the job can tell how far it is (none otherwise); the count in the
// text says the rest, so the percent label stays hidden.
void OpenProgressDialog(CProgressDlg& dlg, QWidget* owner, const QString& status, bool withBar) {
    dlg.Create(owner);
    dlg.SetStatusText(status);
    if (withBar) {
        dlg.Bar()->setRange(0, 1000);
        dlg.Bar()->setValue(0);
    } else {
        dlg.Bar()->hide();
    }
    if (auto* percent = dlg.findChild<QLabel*>(QLatin1String(res::IDC_PROGDLG_PERCENT.name)))
        percent->hide();
}

}  // namespace

size_t ImportNamesWithProgress(const ImportFunction& import, const ProfileStore& store,
                               QWidget* owner, std::chrono::milliseconds refresh,
                               uint64_t totalBytes) {
    CWaitCursor wait;
    const SeparatorSet seps = DefaultSeparators(store);

    CProgressDlg dlg;
    OpenProgressDialog(dlg, owner, QStringLiteral("Importing Domain Names"), totalBytes != 0);

    ThrottledImportObserver observer(dlg, refresh, totalBytes);
    const size_t added = import(seps, observer);
    dlg.DestroyWindow();
    return added;
}

size_t ImportNamesWithProgress(CSerStringArray& target, std::string_view text,
                               const ProfileStore& store, QWidget* owner,
                               std::chrono::milliseconds refresh) {
    // The lambda borrows the target and the text, which is enough because the import finishes
    // before this call returns.
    return ImportNamesWithProgress(
        [&target, text](const SeparatorSet& seps, ImportObserver& observer) {
            return ImportNames(target, text, seps, nullptr, &observer);
        },
        store, owner, refresh);
}

bool RunJobWithProgress(const std::function<void(const std::atomic<bool>& cancel)>& job,
                        const std::function<QString()>& status,
                        const std::function<int()>& permille, const QString& cancelText,
                        QWidget* owner, std::chrono::milliseconds refresh) {
    CWaitCursor wait;
    CProgressDlg dlg;
    OpenProgressDialog(dlg, owner, status(), static_cast<bool>(permille));

    std::atomic<bool> cancel{false};
    std::mutex lock;
    std::condition_variable ended;
    bool done = false;
    JobThreads thread;
    const std::function<void()> startHook = JobStartHook();
    const bool started = thread.Start([&] {
        if (startHook)
            startHook();
        job(cancel);
        const std::lock_guard<std::mutex> guard(lock);
        done = true;
        ended.notify_all();
    });
    if (!started) {
        job(cancel);
        done = true;
    }
    // The job's end wakes this thread at once; between two looks at the
    // clock it sleeps a fraction of the interval.
    const auto nap = std::max(refresh / 8, std::chrono::milliseconds(1));
    auto last = Now();
    bool cancelled = false;
    for (;;) {
        {
            std::unique_lock<std::mutex> guard(lock);
            if (ended.wait_for(guard, nap, [&] { return done; }))
                break;
        }
        const auto now = Now();
        if (now - last < refresh)
            continue;
        last = now;
        if (dlg.IsCancelled() && !cancelled) {
            cancelled = true;
            cancel.store(true);
        }
        dlg.SetStatusText(cancelled ? cancelText : status());
        if (permille)
            dlg.Bar()->setValue(std::clamp(permille(), 0, 1000));
    }
    thread.Join();
    dlg.DestroyWindow();
    return cancelled;
}

namespace testing {
void SetImportClock(ImportClock clock) {
    InjectedClock() = std::move(clock);
}
void ClearImportClock() {
    InjectedClock() = nullptr;
}
void SetJobStartHook(std::function<void()> hook) {
    JobStartHook() = std::move(hook);
}
}  // namespace testing

}  // namespace velkarn
