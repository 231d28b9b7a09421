// The user port of velmora-cli: message boxes go to stderr as "CAPTION: text",
// questions take --responder or ask on the terminal, file choices are the command's
// arguments, progress is a bar on stderr when it is a terminal.
#pragma once

#include "frame/user_port.h"

#include <chrono>
#include <map>
#include <optional>
#include <ostream>
#include <string>

namespace velmora::cli {

class TerminalPort : public UserPort {
public:
    explicit TerminalPort(std::ostream& err);

    // The answer to every Yes/No question, when given (--responder si|no).
    void setAnswer(std::optional<bool> answer) { answer_ = answer; }
    // The file a save dialog with this title returns (nothing: the dialog is cancelled).
    void setSaveFile(const std::string& title, const std::string& path) { saveFiles_[title] = path; }

    void message(const std::string& text, const std::string& caption, Icon icon) override;
    bool askYesNo(const std::string& text, const std::string& caption, Icon icon) override;
    std::optional<std::string> chooseOpenFile(const FileChoice& choice) override;
    std::optional<std::string> chooseSaveFile(const FileChoice& choice) override;
    std::optional<std::string> chooseFolder(const std::string& title) override;
    void setProgressMaximum(int maximum) override;
    void setProgressPosition(int position) override;
    void showProgress() override;
    void hideProgress() override;
    void processEvents() override {}

private:
    void drawBar(bool force);
    void clearBar();

    std::ostream& err_;
    bool terminal_;
    std::optional<bool> answer_;
    std::map<std::string, std::string> saveFiles_;
    int maximum_ = 0, position_ = 0;
    bool shown_ = false, drawn_ = false;
    std::chrono::steady_clock::time_point lastDraw_{};
};

// Raises the program's cancel flag on the first Ctrl-C; a second one ends the process.
void cancelOnInterrupt();

// A message text for a terminal: the carriage returns of message boxes become line ends.
std::string terminalText(const std::string& text);

}  // namespace velmora::cli
