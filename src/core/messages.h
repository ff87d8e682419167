// SPDX-License-Identifier: GPL-3.0-or-later
// The message boxes a core routine may show: stop, information and question. The program shows
// them as modal boxes; tests record them and the command-line companion prints them.
#pragma once

#include <string>
#include <vector>

namespace zentrav {

enum class BoxKind { Stop, Information, Question };

class Messages {
public:
    virtual ~Messages() = default;
    // Shows the box and waits for it; true when a question is answered Yes (No is the default).
    virtual bool show(BoxKind kind, const std::string& text, const std::string& title) = 0;

    void stop(const std::string& text, const std::string& title = "Stop") { show(BoxKind::Stop, text, title); }
    void info(const std::string& text, const std::string& title = "Information") {
        show(BoxKind::Information, text, title);
    }
    bool question(const std::string& text, const std::string& title) { return show(BoxKind::Question, text, title); }
};

// Keeps every box shown, in order, and answers questions with a preset answer.
class RecordingMessages : public Messages {
public:
    struct Box {
        BoxKind kind;
        std::string text;
        std::string title;
    };
    bool show(BoxKind kind, const std::string& text, const std::string& title) override {
        boxes.push_back({kind, text, title});
        return answer;
    }
    std::vector<Box> boxes;
    bool answer = false;
};

}  // namespace zentrav
