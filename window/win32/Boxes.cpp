#include "win32/Boxes.h"

#include "win32/WideText.h"

#include "kvconv/RecordCheck.h"
#include "texts/ConversionTexts.h"
#include "texts/WindowTexts.h"

#include <algorithm>
#include <vector>

namespace {

// The system's message box has no buttons of one's own choosing: those of a box of two or three
// standard buttons are renamed once the box has laid itself out and before it shows, and laid
// out anew, all as wide as the widest name needs, in the order of the names.
struct ButtonNames {
    std::vector<std::pair<int, std::wstring>> names;
    HHOOK hook = nullptr;
};

thread_local ButtonNames* pendingNames = nullptr;

int textWidth(HWND control, const std::wstring& text) {
    const HDC context = GetDC(control);
    const auto font = reinterpret_cast<HFONT>(SendMessageW(control, WM_GETFONT, 0, 0));
    const HGDIOBJ old =
        SelectObject(context, font != nullptr ? font : GetStockObject(DEFAULT_GUI_FONT));
    SIZE size{};
    GetTextExtentPoint32W(context, text.c_str(), static_cast<int>(text.size()), &size);
    SelectObject(context, old);
    ReleaseDC(control, context);
    return size.cx;
}

void renameButtons(HWND box, const ButtonNames& pending) {
    std::vector<HWND> buttons;
    int needed = 0;
    for (const auto& [id, name] : pending.names) {
        const HWND button = GetDlgItem(box, id);
        if (button == nullptr)
            continue;
        SetWindowTextW(button, name.c_str());
        buttons.push_back(button);
        // A button's margins, as wide as a menu line is high on either side.
        needed = std::max(needed, textWidth(button, name) + 2 * GetSystemMetrics(SM_CYMENU));
    }
    if (buttons.size() < 2)
        return;
    std::vector<RECT> places(buttons.size());
    for (std::size_t index = 0; index < buttons.size(); ++index) {
        GetWindowRect(buttons[index], &places[index]);
        MapWindowPoints(nullptr, box, reinterpret_cast<POINT*>(&places[index]), 2);
    }
    std::vector<RECT> fromLeft = places;
    std::sort(fromLeft.begin(), fromLeft.end(),
              [](const RECT& one, const RECT& other) { return one.left < other.left; });
    const int height = places[0].bottom - places[0].top;
    const int width = std::max(needed, static_cast<int>(places[0].right - places[0].left));
    // The gap the box left between two buttons, or a quarter of a button's height.
    const int gap = std::max(height / 4, static_cast<int>(fromLeft[1].left - fromLeft[0].right));
    const int rowWidth = static_cast<int>(buttons.size()) * (width + gap) - gap;
    RECT client{};
    GetClientRect(box, &client);
    const int room = rowWidth + 2 * gap;
    if (room > client.right) {
        RECT frame{};
        GetWindowRect(box, &frame);
        const int grow = room - client.right;
        SetWindowPos(box, nullptr, frame.left - grow / 2, frame.top,
                     frame.right - frame.left + grow, frame.bottom - frame.top,
                     SWP_NOZORDER | SWP_NOACTIVATE);
        GetClientRect(box, &client);
    }
    int left = (client.right - rowWidth) / 2;
    for (std::size_t index = 0; index < buttons.size(); ++index) {
        SetWindowPos(buttons[index], nullptr, left, places[index].top, width, height,
                     SWP_NOZORDER | SWP_NOACTIVATE);
        left += width + gap;
    }
}

// The report the written document's box shows for its help button, while that box is up, and
// the box's own window procedure, which every other message goes to.
thread_local const std::wstring* pendingFindings = nullptr;
thread_local WNDPROC boxProcedure = nullptr;

// The help button stays in its box; the report stands over the box and closes back to it.
LRESULT CALLBACK showingFindings(HWND box, UINT message, WPARAM wParam, LPARAM lParam) {
    if (message == WM_COMMAND && LOWORD(wParam) == IDHELP && pendingFindings != nullptr) {
        MessageBoxW(box, pendingFindings->c_str(), kApplicationTitle, MB_OK);
        return 0;
    }
    return CallWindowProcW(boxProcedure, box, message, wParam, lParam);
}

// Runs after each message a window of this thread has handled: the box has laid itself out
// once it has handled WM_INITDIALOG.
LRESULT CALLBACK renamingHook(int code, WPARAM wParam, LPARAM lParam) {
    ButtonNames* pending = pendingNames;
    const HHOOK hook = pending != nullptr ? pending->hook : nullptr;
    const auto* handled = reinterpret_cast<const CWPRETSTRUCT*>(lParam);
    if (code == HC_ACTION && pending != nullptr && handled->message == WM_INITDIALOG) {
        pendingNames = nullptr;
        renameButtons(handled->hwnd, *pending);
        if (pendingFindings != nullptr)
            boxProcedure = reinterpret_cast<WNDPROC>(SetWindowLongPtrW(
                handled->hwnd, GWLP_WNDPROC, reinterpret_cast<LONG_PTR>(showingFindings)));
        UnhookWindowsHookEx(hook);
        return 0;
    }
    return CallNextHookEx(hook, code, wParam, lParam);
}

int showBox(HWND owner, const std::wstring& text, UINT style, ButtonNames* names = nullptr,
            const std::wstring* findings = nullptr) {
    if (names != nullptr) {
        names->hook =
            SetWindowsHookExW(WH_CALLWNDPROCRET, renamingHook, nullptr, GetCurrentThreadId());
        pendingNames = names->hook != nullptr ? names : nullptr;
    }
    // Owned by the window, which takes no input meanwhile, and given back the keyboard after.
    if (findings != nullptr) {
        pendingFindings = findings;
        style |= MB_HELP;
    }
    const int answer =
        MessageBoxW(owner, text.c_str(), kApplicationTitle, style | MB_SETFOREGROUND);
    pendingFindings = nullptr;
    boxProcedure = nullptr;
    if (pendingNames != nullptr) {
        UnhookWindowsHookEx(pendingNames->hook);
        pendingNames = nullptr;
    }
    return answer;
}

} // namespace

void showMessage(HWND owner, const std::wstring& text) { showBox(owner, text, MB_OK); }

void showError(HWND owner, const std::wstring& text) { showBox(owner, text, MB_OK | MB_ICONSTOP); }

WrittenChoice showWritten(HWND owner, const std::wstring& text, bool offerOpenFile,
                          const std::wstring& findings) {
    const std::wstring openFolder = wideText(kvconv::kTextOpenFolder);
    const std::wstring ok = L"OK";
    const std::wstring report = wideText(kvconv::kTextShowCheckReport);
    const std::wstring* offered = findings.empty() ? nullptr : &findings;
    ButtonNames names;
    // Escape answers as OK does: OK is the box's cancel button, and its default one. The
    // report's button is the box's help button, which leaves the box up.
    if (offerOpenFile) {
        names.names = {{IDYES, openFolder}, {IDNO, wideText(kvconv::kTextOpenFile)}};
        if (offered != nullptr)
            names.names.emplace_back(IDHELP, report);
        names.names.emplace_back(IDCANCEL, ok);
        const int answer = showBox(owner, text, MB_YESNOCANCEL | MB_DEFBUTTON3, &names, offered);
        if (answer == IDYES)
            return WrittenChoice::OpenFolder;
        return answer == IDNO ? WrittenChoice::OpenFile : WrittenChoice::Close;
    }
    names.names = {{IDOK, openFolder}};
    if (offered != nullptr)
        names.names.emplace_back(IDHELP, report);
    names.names.emplace_back(IDCANCEL, ok);
    const int answer = showBox(owner, text, MB_OKCANCEL | MB_DEFBUTTON2, &names, offered);
    return answer == IDOK ? WrittenChoice::OpenFolder : WrittenChoice::Close;
}

bool confirmReplace(HWND owner, const std::wstring& fileName) {
    const std::wstring question = fileName + L" ist bereits vorhanden.\n" +
                                  wideText("M\xC3\xB6"
                                           "chten Sie sie ersetzen?");
    // Its buttons answer in German whatever the system's language is, as the question does.
    ButtonNames names;
    names.names = {{IDYES, L"Ja"}, {IDNO, L"Nein"}};
    return showBox(owner, question, MB_YESNO | MB_ICONWARNING | MB_DEFBUTTON2, &names) == IDYES;
}
