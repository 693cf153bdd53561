// How the engine tells the user something: the caller supplies the notifier
// (a message box in the window, the terminal in kvconv-cli, a recorder in tests).
#pragma once

#include "UserTexts.h"

#include <string>

namespace kvconv {

enum class MessageKind {
    Refusal,  // the source file was refused; nothing is written
    Recovery, // the version-1 body could be read only up to a failure
    Done,     // the target document has been written
};

class Notifier {
public:
    virtual ~Notifier() = default;
    // Text is UTF-8; it returns once the user has seen (acknowledged) it.
    virtual void showMessage(MessageKind kind, const std::string& text) = 0;
};

} // namespace kvconv
