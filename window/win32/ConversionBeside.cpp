/*
 * Runs a conversion on a worker thread while the calling thread goes on handling messages in a
 * loop of its own. The worker reports its share through an atomic number, stores the outcome, sets
 * a flag and posts a message that wakes the loop. A first timer opens the progress box once the
 * conversion has lasted a while, a second one moves its bar, and both the box and the window can
 * ask for a stop. The worker refers to local variables of run(), so it is joined before anything
 * is cleaned up.
 */
#include "win32/ConversionBeside.h"

#include "win32/Boxes.h"
#include "win32/WideText.h"

#include "texts/ConversionTexts.h"
#include "texts/WindowTexts.h"

#include <commctrl.h>

#include <atomic>
#include <thread>

namespace {

// Both timers belong to the main window rather than to the box, so their numbers must not clash
// with another timer set on that window.
constexpr UINT_PTR kProgressTimer = 1;
constexpr UINT_PTR kRefreshTimer = 2;
// How often the box's bar catches up with the conversion.
constexpr UINT kRefreshMs = 100;
// The bar counts whole steps, so a share between 0 and 1 is multiplied by this number.
constexpr int kSteps = 1000;
constexpr int kBarId = 200;
const wchar_t* const kProgressClass = L"KvconvProgressBox";

// Keeps the latest share done for the window's thread, which looks at it in its own time.
class ShareKeeper final : public kvconv::ProgressObserver {
public:
    // Relaxed order is enough, because no other data is read on the strength of this number; the
    // outcome itself is handed over by the join.
    void progressed(const kvconv::ConversionProgress& progress) override {
        m_share.store(progress.shareDone(), std::memory_order_relaxed);
    }
    double share() const { return m_share.load(std::memory_order_relaxed); }

private:
    std::atomic<double> m_share{0.0};
};

// "Abbrechen" (the box's cancel button, which Escape and Enter press too) and the box's close
// button stop the conversion.
LRESULT CALLBACK progressBoxProcedure(HWND box, UINT message, WPARAM wParam, LPARAM lParam) {
    // Null until showProgressBox has stored the pointer, which it does after CreateWindowExW
    // returns; the messages sent during creation therefore arrive without a conversion.
    auto* conversion = reinterpret_cast<ConversionBeside*>(GetWindowLongPtrW(box, GWLP_USERDATA));
    switch (message) {
    case WM_COMMAND:
        if (LOWORD(wParam) == IDCANCEL && conversion != nullptr)
            conversion->cancel();
        return 0;
    // The message is not passed on, because the default handling would destroy the box. It stays
    // up until run() has joined the worker and destroys it there.
    case WM_CLOSE:
        if (conversion != nullptr)
            conversion->cancel();
        return 0;
    default:
        return DefWindowProcW(box, message, wParam, lParam);
    }
}

// The box, laid out in the window's own units: its text height scales it as the window.
HWND showProgressBox(HWND window, HFONT font, ConversionBeside& conversion) {
    // A class can be registered only once under its name, so this runs at the first box alone. A
    // failure is remembered as well, and later conversions then run without a box.
    static const bool registered = [] {
        WNDCLASSEXW boxClass{};
        boxClass.cbSize = sizeof boxClass;
        boxClass.lpfnWndProc = progressBoxProcedure;
        boxClass.hInstance = GetModuleHandleW(nullptr);
        boxClass.hCursor = LoadCursorW(nullptr, IDC_ARROW);
        boxClass.hbrBackground = reinterpret_cast<HBRUSH>(COLOR_BTNFACE + 1);
        boxClass.lpszClassName = kProgressClass;
        return RegisterClassExW(&boxClass) != 0;
    }();
    if (!registered)
        return nullptr;
    // The text height of the window's font gives the scale, with 13 as the design's height: at a
    // measured height of 16, 300 becomes 300 * 16 / 13, rounded to 369.
    const HDC context = GetDC(window);
    const HGDIOBJ old = SelectObject(context, font);
    TEXTMETRICW metrics{};
    GetTextMetricsW(context, &metrics);
    SelectObject(context, old);
    ReleaseDC(window, context);
    const auto scaled = [height = metrics.tmHeight](int value) {
        return MulDiv(value, height, 13);
    };
    RECT frame{0, 0, scaled(300), scaled(77)};
    const DWORD style = WS_POPUP | WS_CAPTION | WS_SYSMENU;
    // The rectangle so far is the inner area; this adds caption and border, so that the controls
    // placed below find the full 300 by 77 units.
    AdjustWindowRectEx(&frame, style, FALSE, WS_EX_DLGMODALFRAME);
    RECT owner{};
    GetWindowRect(window, &owner);
    const int width = frame.right - frame.left;
    const int height = frame.bottom - frame.top;
    // Centred over the owner: with the owner from 100 to 500 and a width of 300, the left edge is
    // (100 + 500 - 300) / 2 = 150. Passing the window as owner also keeps the box above it.
    const HWND box = CreateWindowExW(WS_EX_DLGMODALFRAME, kProgressClass, kApplicationTitle, style,
                                     (owner.left + owner.right - width) / 2,
                                     (owner.top + owner.bottom - height) / 2, width, height, window,
                                     nullptr, GetModuleHandleW(nullptr), nullptr);
    if (box == nullptr)
        return nullptr;
    // Stored before the button exists, so that its first command already finds the conversion. The
    // pointer is borrowed: run() destroys the box before it returns.
    SetWindowLongPtrW(box, GWLP_USERDATA, reinterpret_cast<LONG_PTR>(&conversion));
    const HWND bar = CreateWindowExW(0, PROGRESS_CLASSW, L"", WS_CHILD | WS_VISIBLE, scaled(12),
                                     scaled(12), scaled(276), scaled(17), box,
                                     reinterpret_cast<HMENU>(static_cast<INT_PTR>(kBarId)),
                                     GetModuleHandleW(nullptr), nullptr);
    SendMessageW(bar, PBM_SETRANGE32, 0, kSteps);
    const HWND button = CreateWindowExW(0, L"BUTTON", wideText(kvconv::kTextCancel).c_str(),
                                        WS_CHILD | WS_VISIBLE | WS_TABSTOP | BS_DEFPUSHBUTTON,
                                        scaled(106), scaled(42), scaled(89), scaled(25), box,
                                        reinterpret_cast<HMENU>(static_cast<INT_PTR>(IDCANCEL)),
                                        GetModuleHandleW(nullptr), nullptr);
    SendMessageW(button, WM_SETFONT, reinterpret_cast<WPARAM>(font), FALSE);
    ShowWindow(box, SW_SHOW);
    SetForegroundWindow(box);
    SetFocus(button);
    return box;
}

// Adding 0.5 rounds to the nearest step instead of cutting off: a share of 0.4567 gives 457.2 and
// so position 457.
void showShare(HWND box, double share) {
    SendDlgItemMessageW(box, kBarId, PBM_SETPOS, static_cast<WPARAM>(share * kSteps + 0.5), 0);
}

} // namespace

ConversionBeside::ConversionBeside(HWND window, HFONT font) : m_window(window), m_font(font) {}

kvconv::ConversionOutcome ConversionBeside::run(const std::string& source,
                                                const std::string& target,
                                                const kvconv::DocumentOptions& options) {
    ShareKeeper shares;
    kvconv::ConversionControl control;
    control.observer = &shares;
    // A stop request cannot be taken back, so after cancel() the same object would begin another
    // run with the stop already requested. The main window makes a new object for every
    // conversion.
    control.stop = m_stop.get_token();
    kvconv::ConversionOutcome outcome;
    // Only the flag is atomic. The outcome is a plain variable that the worker writes and this
    // thread reads after the join.
    std::atomic<bool> ended{false};
    const HWND window = m_window;
    // The flag is set before the message is posted. The other way round, the loop could take the
    // message, find the flag still false and then sleep with nothing left to wake it.
    std::thread worker([&] {
        outcome = kvconv::runConversion(source, target, options, control);
        ended = true;
        PostMessageW(window, kEndedMessage, 0, 0);
    });
    SetTimer(m_window, kProgressTimer, kProgressDelayMs, nullptr);
    HWND box = nullptr;
    bool quitting = false;
    int quitCode = 0;
    MSG message{};
    // The flag is tested again after every message, so it does not matter which loop receives the
    // end message. If the worker ends between this test and GetMessageW, its message still wakes
    // the call.
    while (!ended) {
        const BOOL got = GetMessageW(&message, nullptr, 0, 0);
        if (got <= 0) {
            // The program is to end: the conversion stops first, and the request stays.
            quitting = true;
            quitCode = static_cast<int>(message.wParam);
            cancel();
            break;
        }
        // Timers of other windows, such as the controls' own, must go on to the normal dispatch.
        if (message.message == WM_TIMER && message.hwnd == m_window) {
            if (message.wParam == kProgressTimer) {
                // A window timer repeats until it is killed, and the box is to be opened only
                // once.
                KillTimer(m_window, kProgressTimer);
                box = showProgressBox(m_window, m_font, *this);
                if (box != nullptr) {
                    showShare(box, shares.share());
                    SetTimer(m_window, kRefreshTimer, kRefreshMs, nullptr);
                }
                continue;
            }
            if (message.wParam == kRefreshTimer) {
                if (box != nullptr)
                    showShare(box, shares.share());
                continue;
            }
        }
        // The box gets the first look at the keys, then the main window. A message that
        // IsDialogMessageW accepts has already been dispatched by it and must not be dispatched
        // again.
        if (box != nullptr && IsDialogMessageW(box, &message))
            continue;
        if (IsDialogMessageW(m_window, &message))
            continue;
        TranslateMessage(&message);
        DispatchMessageW(&message);
    }
    // After a request to quit, the loop has been left with the worker still running; this waits
    // until it has reacted to the stop.
    worker.join();
    // Either timer may not be running by now, and killing it then has no effect.
    KillTimer(m_window, kProgressTimer);
    KillTimer(m_window, kRefreshTimer);
    if (box != nullptr) {
        // The window gets the keyboard back before the box goes, so that nothing else gets it.
        SetActiveWindow(m_window);
        DestroyWindow(box);
    }
    // GetMessageW has taken the quit message out of the queue, so it is posted again for the loop
    // that called into this one.
    if (quitting)
        PostQuitMessage(quitCode);
    return outcome;
}
