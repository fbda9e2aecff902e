// The busy (hourglass) pointer over the whole program for the life of the
// object; always set back, also when a step fails.
#pragma once

#include <QApplication>

namespace kr32demo {

class BusyPointer {
public:
    BusyPointer() { QApplication::setOverrideCursor(Qt::WaitCursor); }
    ~BusyPointer() { QApplication::restoreOverrideCursor(); }
    BusyPointer(const BusyPointer&) = delete;
    BusyPointer& operator=(const BusyPointer&) = delete;
};

}  // namespace kr32demo
