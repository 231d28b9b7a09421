/*
 * Implements the user port for a console: messages and questions are written to the given error
 * stream, file dialogs are answered from values set in advance, and progress is a bar redrawn in
 * place with carriage returns. drawn_ records whether a bar is on the current line, so message and
 * askYesNo clear it first and redraw it afterwards. setAnswer and setSaveFile must be called
 * before the question or the dialog they answer.
 */
#include "cli/terminal_port.h"

#include "data/platform.h"

#include <filesystem>
#include <iostream>

namespace velmora::cli {

// "a\r\nb\rc" becomes "a\nb\nc": a CR LF pair yields one line end, not two.
std::string terminalText(const std::string& text) {
    std::string out;
    for (std::size_t i = 0; i < text.size(); ++i) {
        if (text[i] == '\r') {
            out += '\n';
            if (i + 1 < text.size() && text[i + 1] == '\n') ++i;
        } else {
            out += text[i];
        }
    }
    return out;
}

// The bar is drawn only when the stream is std::cerr itself and file descriptor 2 is a terminal;
// any other stream never gets one.
TerminalPort::TerminalPort(std::ostream& err) : err_(err), terminal_(&err == &std::cerr && platform::isTerminal(2)) {}

void TerminalPort::message(const std::string& text, const std::string& caption, Icon) {
    clearBar();
    err_ << (caption.empty() ? "" : caption + ": ") << terminalText(text) << std::endl;
    drawBar(true);
}

bool TerminalPort::askYesNo(const std::string& text, const std::string& caption, Icon) {
    clearBar();
    err_ << (caption.empty() ? "" : caption + ": ") << terminalText(text);
    bool yes = false;
    // A preset answer is echoed as "Sí" or "No"; without one, stdin is asked only if it is a
    // terminal.
    if (answer_) {
        yes = *answer_;
        err_ << " " << (yes ? "Sí" : "No") << std::endl;
    } else if (platform::isTerminal(0)) {
        err_ << " (s/n) " << std::flush;
        std::string reply;
        std::getline(std::cin, reply);
        // Only the first character counts: "si", "Sí", "yes" or "y" mean yes, and an empty reply
        // means no.
        yes = !reply.empty() && (reply[0] == 's' || reply[0] == 'S' || reply[0] == 'y' || reply[0] == 'Y');
    } else {
        // With no preset answer and no terminal on stdin, every question is answered No.
        err_ << " No" << std::endl;
    }
    drawBar(true);
    return yes;
}

std::optional<std::string> TerminalPort::chooseOpenFile(const FileChoice&) { return std::nullopt; }

std::optional<std::string> TerminalPort::chooseSaveFile(const FileChoice& choice) {
    auto found = saveFiles_.find(choice.title);
    // A title never set, or set with an empty path, cancels the dialog.
    if (found == saveFiles_.end() || found->second.empty()) return std::nullopt;
    // As a save dialog does: a name without extension takes the default one.
    std::filesystem::path file = platform::pathFromUtf8(found->second);
    // "informe" with the default extension "txt" becomes "informe.txt"; "informe.csv" stays
    // unchanged. The path is then made absolute against the current directory.
    if (!file.has_extension() && !choice.defaultExtension.empty()) file += "." + choice.defaultExtension;
    return platform::utf8Text(std::filesystem::absolute(file));
}

std::optional<std::string> TerminalPort::chooseFolder(const std::string&) { return std::nullopt; }

void TerminalPort::setProgressMaximum(int maximum) {
    maximum_ = maximum;
    drawBar(false);
}

void TerminalPort::setProgressPosition(int position) {
    position_ = position;
    drawBar(false);
}

void TerminalPort::showProgress() {
    shown_ = true;
    // Each new bar starts at 0.
    position_ = 0;
    drawBar(true);
}

void TerminalPort::hideProgress() {
    clearBar();
    shown_ = false;
}

void TerminalPort::drawBar(bool force) {
    // A maximum of 0 or less draws nothing, which also keeps the division below from dividing by
    // zero.
    if (!terminal_ || !shown_ || maximum_ <= 0) return;
    auto now = std::chrono::steady_clock::now();
    // Redraws are limited to one every 100 ms, but the final position and forced draws are always
    // shown.
    if (!force && now - lastDraw_ < std::chrono::milliseconds(100) && position_ < maximum_) return;
    lastDraw_ = now;
    constexpr int width = 40;
    // With position 25 of 100 this gives 40 * 25 / 100 = 10 '#'; the long long product avoids
    // overflow, and min() keeps a position above the maximum to a full bar.
    int filled = static_cast<int>(static_cast<long long>(width) * std::min(position_, maximum_) / maximum_);
    err_ << "\r[" << std::string(filled, '#') << std::string(width - filled, '.') << "] " << position_ << "/"
         << maximum_ << std::flush;
    drawn_ = true;
}

void TerminalPort::clearBar() {
    if (!drawn_) return;
    // Wipes 60 columns: the 43 columns of brackets and bar plus a "position/maximum" text of up to
    // 17 characters.
    err_ << "\r" << std::string(60, ' ') << "\r" << std::flush;
    drawn_ = false;
}

void cancelOnInterrupt() {
    platform::onInterrupt([] { cancelFlag().raise(); });
}

}  // namespace velmora::cli
