// What a tab needs from the main window to run a load or download: while one run is
// active every other run button is disabled.
#pragma once

#include <functional>

class QAbstractButton;

namespace velmora {

class RunHost {
public:
    virtual ~RunHost() = default;
    virtual void registerRunButton(QAbstractButton* button) = 0;
    // Runs with every run button disabled; a failure that escapes reaches the general
    // error report.
    virtual void runExclusive(const std::function<void()>& run) = 0;
};

}  // namespace velmora
