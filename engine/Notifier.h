// How the engine tells the user something: the caller supplies the notifier
// (a message box in the window, the terminal in kvconv-cli, a recorder in tests).
#pragma once

#include <string>

namespace kvconv {

enum class TMessageKind {
    Refusal,  // the source file was refused; nothing is written
    Recovery, // the version-1 body could be read only up to a failure
    Done,     // the target document has been written
};

class TNotifier {
public:
    virtual ~TNotifier() = default;
    // Text is UTF-8; it returns once the user has seen (acknowledged) it.
    virtual void ShowMessage(TMessageKind Kind, const std::string& Text) = 0;
};

inline const char* const KTextConversionDone = "Konvertierung fertig";
inline const char* const KTextRecovery = "Fehler beim \xC3\x96"
                                         "ffnen. Datei wurde bis zur fehlerhaften Stelle gelesen.";

} // namespace kvconv
