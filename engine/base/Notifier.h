// How the engine tells the user something: the caller supplies the notifier
// (a message box in the window, the terminal in kvconv-cli, a recorder in tests).
#pragma once

#include "kvconv/UserTexts.h"

#include <string>

namespace kvconv {

class Notifier {
public:
    virtual ~Notifier() = default;
    // Text is UTF-8; it returns once the user has seen (acknowledged) it.
    virtual void showMessage(MessageKind kind, const std::string& text) = 0;
};

} // namespace kvconv
