#include "ConversionRun.h"

#include "Prompts.h"
#include "texts/ConversionTexts.h"

#include <QEventLoop>
#include <QObject>
#include <QTimer>
#include <QWidget>

#include <atomic>
#include <exception>
#include <memory>
#include <thread>

namespace {

#if defined(KVCONV_TESTING)
std::function<void(const kvconv::ConversionProgress&)>& reportHook() {
    static std::function<void(const kvconv::ConversionProgress&)> hook;
    return hook;
}
#endif

// Keeps the latest share done for the window's thread, which looks at it in its own time.
class ShareKeeper final : public kvconv::ProgressObserver {
public:
    void progressed(const kvconv::ConversionProgress& progress) override {
        m_share.store(progress.shareDone(), std::memory_order_relaxed);
#if defined(KVCONV_TESTING)
        if (reportHook())
            reportHook()(progress);
#endif
    }
    double share() const { return m_share.load(std::memory_order_relaxed); }

private:
    std::atomic<double> m_share{0.0};
};

// How often the box's bar catches up with the conversion.
constexpr int kShareRefreshMs = 100;

} // namespace

ConversionRun::ConversionRun(Prompts& prompts, QWidget& window)
    : m_prompts(prompts), m_window(window) {}

kvconv::ConversionOutcome ConversionRun::run(const std::string& source, const std::string& target,
                                             const kvconv::DocumentOptions& options) {
    return run([&](const kvconv::ConversionControl& control) {
        return kvconv::runConversion(source, target, options, control);
    });
}

kvconv::ConversionOutcome ConversionRun::run(const Job& job) {
    ShareKeeper shares;
    kvconv::ConversionControl control;
    control.observer = &shares;
    control.stop = m_stop.get_token();
    kvconv::ConversionOutcome outcome;
    QEventLoop loop;
    // What the timers and the conversion's thread call back into; a call still on its way
    // when it goes is dropped.
    QObject context;
    std::unique_ptr<ProgressBox> box;
    QTimer refresh;
    QObject::connect(&refresh, &QTimer::timeout, &context, [&] { box->showShare(shares.share()); });
    QTimer::singleShot(kProgressDelayMs, &context, [&] {
        box = m_prompts.showProgress(m_window, [this] { cancel(); });
        box->showShare(shares.share());
        refresh.start(kShareRefreshMs);
    });
    std::atomic<bool> ended{false};
    std::thread worker([&] {
        // Nothing that leaves the work may end the program: it becomes the error box's text.
        try {
            outcome = job(control);
        } catch (...) {
            outcome = kvconv::ConversionOutcome();
            outcome.result = kvconv::ConversionOutcome::Result::Failed;
            outcome.errorText = kvconv::failureText(std::current_exception());
        }
        ended = true;
        QMetaObject::invokeMethod(
            &context, [&loop] { loop.quit(); }, Qt::QueuedConnection);
    });
    loop.exec();
    if (!ended)
        cancel();
    worker.join();
    return outcome;
}

#if defined(KVCONV_TESTING)
void setConversionReportHook(std::function<void(const kvconv::ConversionProgress&)> hook) {
    reportHook() = std::move(hook);
}
#endif
