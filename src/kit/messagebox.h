// Message boxes of the program: modal, with the icon of their kind, the text and the title, and
// Spanish buttons ("Aceptar"; "Sí" and "No" with No the default).
#pragma once

#include "core/messages.h"

class QWidget;

namespace zentrav {

class QtMessages : public Messages {
public:
    bool show(BoxKind kind, const std::string& text, const std::string& title) override;
};

// The program's one instance of the interface, for core routines that show boxes.
Messages& programMessages();

// Shows a box owned by the active window (or none).
bool showMessageBox(BoxKind kind, const std::string& text, const std::string& title, QWidget* owner = nullptr);

}  // namespace zentrav
