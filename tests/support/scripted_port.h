// The user port of the tests: answers questions and file dialogs from a script and
// records every message and progress step, in order.
#pragma once

#include "frame/user_port.h"

#include <deque>
#include <functional>
#include <map>
#include <optional>
#include <string>
#include <vector>

namespace velmora::test {

struct Shown {
    std::string text;
    std::string caption;
    Icon icon;
    bool operator==(const Shown&) const = default;
};

class ScriptedPort : public UserPort {
public:
    std::vector<Shown> messages;
    std::vector<Shown> questions;
    std::deque<bool> answers;   // Yes/No answers in order; "No" once they run out
    std::map<std::string, std::optional<std::string>> saveFiles;  // by dialog title; absent: cancelled
    std::vector<FileChoice> saveDialogs;
    std::optional<std::string> folder;       // what the folder dialog answers
    std::vector<std::string> folderDialogs;  // their titles
    int maximum = 0;
    int position = 0;
    bool progressShown = false;
    int eventRounds = 0;
    std::function<void(int round)> onEvents;  // e.g. press "Cancelar" at some row

    void message(const std::string& text, const std::string& caption, Icon icon) override {
        messages.push_back({text, caption, icon});
    }
    bool askYesNo(const std::string& text, const std::string& caption, Icon icon) override {
        questions.push_back({text, caption, icon});
        if (answers.empty()) return false;
        bool answer = answers.front();
        answers.pop_front();
        return answer;
    }
    std::optional<std::string> chooseOpenFile(const FileChoice&) override { return std::nullopt; }
    std::optional<std::string> chooseSaveFile(const FileChoice& choice) override {
        saveDialogs.push_back(choice);
        auto found = saveFiles.find(choice.title);
        return found == saveFiles.end() ? std::nullopt : found->second;
    }
    std::optional<std::string> chooseFolder(const std::string& title) override {
        folderDialogs.push_back(title);
        return folder;
    }
    void setProgressMaximum(int value) override { maximum = value; }
    void setProgressPosition(int value) override { position = value; }
    void showProgress() override { progressShown = true; }
    void hideProgress() override { progressShown = false; }
    void processEvents() override {
        ++eventRounds;
        if (onEvents) onEvents(eventRounds);
    }
};

}  // namespace velmora::test
