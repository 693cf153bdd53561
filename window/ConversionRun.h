// A conversion run beside the window: the engine works on a thread of its own while the
// window goes on painting and answering, a conversion that takes a while shows its progress,
// and the user may stop it.
#pragma once

#include "kvconv/Conversion.h"

#include <QtGlobal>

#include <functional>
#include <stop_token>
#include <string>

class Prompts;
class QWidget;

class ConversionRun {
public:
    // The progress box shows once the conversion has run this long.
    static constexpr int kProgressDelayMs = 500;

    ConversionRun(Prompts& prompts, QWidget& window);
    ConversionRun(const ConversionRun&) = delete;
    ConversionRun& operator=(const ConversionRun&) = delete;

    // Converts, handling the window's events meanwhile, and returns once the conversion has
    // ended, with its outcome. Should the event loop be ended meanwhile (the application
    // quits), the conversion is stopped and waited for.
    kvconv::ConversionOutcome run(const std::string& source, const std::string& target,
                                  const kvconv::DocumentOptions& options);
    // The same for any work of the engine that a control follows and stops (the reading of a
    // source's projects, a document per project and month): `job` runs on the thread.
    using Job = std::function<kvconv::ConversionOutcome(const kvconv::ConversionControl&)>;
    kvconv::ConversionOutcome run(const Job& job);
    // Asks the conversion to stop ("Abbrechen", Escape, the window's close request); it
    // answers with the outcome Cancelled unless it had already finished.
    void cancel() { m_stop.request_stop(); }

private:
    Prompts& m_prompts;
    QWidget& m_window;
    std::stop_source m_stop;
};

#if defined(KVCONV_TESTING)
// Called on the conversion's thread with each report of its progress, once the window can
// see it: a test holds the conversion there at the moment it chooses. Empty: none.
void setConversionReportHook(std::function<void(const kvconv::ConversionProgress&)> hook);
#endif
