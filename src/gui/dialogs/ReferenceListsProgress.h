#pragma once

#include <QString>
#include <chrono>
#include <cstdint>
#include <memory>
#include <optional>
#include <string>

#include "core/run/RunPreparation.h"

class QWidget;

namespace velkarn {

class CProgressDlg;
class CWaitCursor;

// How long a list is read before a progress dialog shows: a small file comes
// and goes without one.
inline constexpr std::chrono::milliseconds kReferenceProgressDelay{400};

// What the window shows while Go reads the reject and keep lists: the wait
// cursor, and for a list read for longer than the delay a progress dialog
// with Cancel. Both go with Close or with this object.
class ReferenceListsProgress {
public:
    explicit ReferenceListsProgress(QWidget* owner,
                                    std::chrono::milliseconds delay = kReferenceProgressDelay);
    ~ReferenceListsProgress();
    ReferenceListsProgress(const ReferenceListsProgress&) = delete;
    ReferenceListsProgress& operator=(const ReferenceListsProgress&) = delete;

    // RunPreparation's list progress hook; false once Cancel was pressed.
    bool Update(ReferenceList list, const std::string& file, uint64_t bytes, uint64_t size,
                uint64_t names);
    void Close();

    // "reject list", "keep list"
    static QString ListName(ReferenceList list);

private:
    QWidget* m_owner;
    std::chrono::milliseconds m_delay;
    std::optional<std::chrono::steady_clock::time_point> m_start;
    std::unique_ptr<CWaitCursor> m_wait;
    std::unique_ptr<CProgressDlg> m_dlg;
};

}  // namespace velkarn
