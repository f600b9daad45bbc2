/*
 * Pushes a wait cursor onto Qt's stack of override cursors on construction and pops it on
 * destruction.
 */
#include "platform/widgets/WaitCursor.h"

#include <QCursor>
#include <QGuiApplication>

namespace velkarn {

CWaitCursor::CWaitCursor() {
    QGuiApplication::setOverrideCursor(Qt::WaitCursor);
}

CWaitCursor::~CWaitCursor() {
    QGuiApplication::restoreOverrideCursor();
}

}  // namespace velkarn
