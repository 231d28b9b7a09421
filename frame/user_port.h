// What the core asks of the person running it: messages, questions, file and folder
// choices, progress and the cancel flag. The desktop program, velmora-cli and the
// tests each give their own implementation.
#pragma once

#include "data/platform.h"

#include <atomic>
#include <optional>
#include <string>

namespace velmora {

enum class Icon { None, Information, Warning, Error, Question };

struct FileChoice {
    std::string title;
    std::string filter;            // "Excel|*.xls|Excel XLSX|*.xlsx"
    std::string defaultExtension;  // without the dot; may be empty
    std::string proposedName;      // may be empty
};

class UserPort {
public:
    virtual ~UserPort() = default;

    // A message box; an empty caption means the program's own title.
    virtual void message(const std::string& text, const std::string& caption, Icon icon) = 0;
    virtual bool askYesNo(const std::string& text, const std::string& caption, Icon icon) = 0;
    // The chosen path, or nothing when the person cancels.
    virtual std::optional<std::string> chooseOpenFile(const FileChoice& choice) = 0;
    virtual std::optional<std::string> chooseSaveFile(const FileChoice& choice) = 0;
    virtual std::optional<std::string> chooseFolder(const std::string& title) = 0;

    virtual void setProgressMaximum(int maximum) = 0;
    virtual void setProgressPosition(int position) = 0;
    virtual void showProgress() = 0;
    virtual void hideProgress() = 0;
    // Lets waiting window messages run; this is when a press of "Cancelar" arrives.
    virtual void processEvents() = 0;
};

// The one cancel flag of the program, raised by "Cancelar" (or Ctrl-C in a terminal)
// and read by the runs that watch it.
// A request to end the program (SIGTERM, SIGHUP) keeps it raised: every run then takes
// its cancel path, those that do not watch "Cancelar" included.
class CancelFlag {
public:
    void raise() { raised_ = true; }
    void lower() { raised_ = false; }
    bool raised() const { return raised_ || platform::terminationRequested(); }
    bool terminating() const { return platform::terminationRequested(); }

private:
    std::atomic<bool> raised_{false};
};

CancelFlag& cancelFlag();

}  // namespace velmora
