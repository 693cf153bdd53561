// Start-up of kvconv.exe, the window on the system's own controls: one window, a source path as
// its only argument, exit code 0.
#include "win32/MainWindow.h"
#include "win32/WideText.h"

#include "texts/ConversionTexts.h"
#include "texts/WindowTexts.h"

#include <commctrl.h>
#include <shellapi.h>

#include <string>
#include <vector>

namespace {

// The wide command line, which can name every file (argv holds the ANSI code page), without the
// program's own name.
std::vector<std::wstring> arguments() {
    int count = 0;
    wchar_t** wide = CommandLineToArgvW(GetCommandLineW(), &count);
    std::vector<std::wstring> result;
    for (int index = 1; wide != nullptr && index < count; ++index)
        result.emplace_back(wide[index]);
    LocalFree(wide);
    return result;
}

// --help and --version are answered on standard output, where a caller redirected it, before
// any window exists.
bool answeredWithoutWindow(const std::vector<std::wstring>& arguments) {
    for (const std::wstring& argument : arguments) {
        std::string text;
        if (argument == L"--help" || argument == L"-h")
            text = kvconv::kTextWindowUsage;
        else if (argument == L"--version" || argument == L"-V")
            text = "kvconv " KVCONV_VERSION "\n";
        else
            continue;
        const HANDLE out = GetStdHandle(STD_OUTPUT_HANDLE);
        DWORD written = 0;
        if (out != nullptr && out != INVALID_HANDLE_VALUE)
            WriteFile(out, text.data(), static_cast<DWORD>(text.size()), &written, nullptr);
        return true;
    }
    return false;
}

} // namespace

int main() {
    const std::vector<std::wstring> given = arguments();
    if (answeredWithoutWindow(given))
        return 0;
    INITCOMMONCONTROLSEX controls{sizeof controls, ICC_PROGRESS_CLASS | ICC_STANDARD_CLASSES};
    InitCommonControlsEx(&controls);
    {
        MainWindow window(GetModuleHandleW(nullptr));
        if (!window.created())
            return 1;
        window.takeArguments(given);
        window.show();
        MSG message{};
        while (GetMessageW(&message, nullptr, 0, 0) > 0) {
            if (window.handleDialogKeys(message))
                continue;
            TranslateMessage(&message);
            DispatchMessageW(&message);
        }
    }
    return 0;
}
