// A conversion run beside the window: the engine works on a thread of its own while the window
// goes on painting and answering; one that takes a while shows its progress in a box with
// "Abbrechen", and the user may stop it.
#pragma once

#include "kvconv/Conversion.h"

#include <windows.h>

#include <stop_token>
#include <string>

class ConversionBeside {
public:
    // The progress box shows once the conversion has run this long.
    static constexpr UINT kProgressDelayMs = 500;
    // What the conversion's thread posts to the window as it ends; the window does nothing
    // with it but wake.
    static constexpr UINT kEndedMessage = WM_APP + 1;

    ConversionBeside(HWND window, HFONT font);
    ConversionBeside(const ConversionBeside&) = delete;
    ConversionBeside& operator=(const ConversionBeside&) = delete;

    // Converts, handling the window's messages meanwhile, and returns once the conversion has
    // ended, with its outcome.
    kvconv::ConversionOutcome run(const std::string& source, const std::string& target,
                                  const kvconv::DocumentOptions& options);
    // Asks the conversion to stop ("Abbrechen", Escape, the window's close request); it answers
    // with the outcome Cancelled unless it had already finished.
    void cancel() { m_stop.request_stop(); }

private:
    HWND m_window;
    HFONT m_font;
    std::stop_source m_stop;
};
