// kvconv.exe as a user meets it: started as a program of its own, found by its title, its
// controls read and pressed through the system's messages, its boxes read and answered, its
// documents compared byte for byte with those of the Linux kvconv-cli.
//   KVCONV_WINDOW_FIXTURES  a folder (Linux path) with source.kvf and the Linux program's
//                           expected.kvx and expected.csv of it
#include "SourceBuilder.h"
#include "SourceGenerator.h"

#include "common/DialogFilters.h"
#include "common/OutcomeTexts.h"
#include "kvconv/Conversion.h"
#include "texts/ConversionTexts.h"
#include "texts/WindowTexts.h"

#include "../windows/WideTempDir.h"

#include <gtest/gtest.h>

#include <windows.h>

#include <shlobj.h>

#include <algorithm>
#include <chrono>
#include <cstdio>
#include <cstdlib>
#include <cstring>
#include <filesystem>
#include <fstream>
#include <functional>
#include <iterator>
#include <map>
#include <string>
#include <thread>
#include <vector>

namespace fs = std::filesystem;

namespace {

const wchar_t* const kTitle = L"Kalvor Converter";
constexpr auto kPatience = std::chrono::seconds(30);

std::string utf8(const std::wstring& text) {
    const int length = static_cast<int>(text.size());
    const int count =
        WideCharToMultiByte(CP_UTF8, 0, text.data(), length, nullptr, 0, nullptr, nullptr);
    std::string bytes(static_cast<std::size_t>(count), '\0');
    WideCharToMultiByte(CP_UTF8, 0, text.data(), length, bytes.data(), count, nullptr, nullptr);
    return bytes;
}

std::wstring wide(const std::string& text) {
    const int length = static_cast<int>(text.size());
    const int count = MultiByteToWideChar(CP_UTF8, 0, text.data(), length, nullptr, 0);
    std::wstring result(static_cast<std::size_t>(count), L'\0');
    MultiByteToWideChar(CP_UTF8, 0, text.data(), length, result.data(), count);
    return result;
}

// Quotes one argument so that CommandLineToArgvW gives it back unchanged.
std::wstring quote(const std::wstring& argument) {
    std::wstring quoted = L"\"";
    std::size_t backslashes = 0;
    for (const wchar_t character : argument) {
        if (character == L'\\') {
            ++backslashes;
            continue;
        }
        quoted.append(character == L'"' ? 2 * backslashes + 1 : backslashes, L'\\');
        backslashes = 0;
        quoted += character;
    }
    quoted.append(2 * backslashes, L'\\');
    return quoted + L"\"";
}

std::string readFile(const fs::path& file) {
    std::ifstream stream(file, std::ios::binary);
    return {std::istreambuf_iterator<char>(stream), std::istreambuf_iterator<char>()};
}

void writeFile(const fs::path& file, const std::string& bytes) {
    std::ofstream stream(file, std::ios::binary);
    stream.write(bytes.data(), static_cast<std::streamsize>(bytes.size()));
}

// A Linux path as Wine shows it: drive Z: is the root of the Linux file system.
fs::path fromLinux(const std::string& path) {
    std::wstring windows = L"Z:" + wide(path);
    for (wchar_t& character : windows)
        if (character == L'/')
            character = L'\\';
    return fs::path(windows);
}

// The text a control shows. GetWindowTextW reads only the captions of another program's
// windows, not what its edits hold; WM_GETTEXT asks the control itself.
std::wstring textOf(HWND window) {
    DWORD_PTR length = 0;
    if (!SendMessageTimeoutW(window, WM_GETTEXTLENGTH, 0, 0, SMTO_ABORTIFHUNG, 5000, &length))
        return {};
    std::wstring text(static_cast<std::size_t>(length) + 1, L'\0');
    DWORD_PTR copied = 0;
    SendMessageTimeoutW(window, WM_GETTEXT, text.size(), reinterpret_cast<LPARAM>(text.data()),
                        SMTO_ABORTIFHUNG, 5000, &copied);
    text.resize(static_cast<std::size_t>(copied));
    return text;
}

std::wstring classOf(HWND window) {
    wchar_t name[256] = {};
    GetClassNameW(window, name, 256);
    return name;
}

// What a control shows on the screen, pixel by pixel, once it has had time to paint.
std::vector<COLORREF> pixelsOnScreen(HWND control) {
    std::this_thread::sleep_for(std::chrono::milliseconds(300));
    RECT place{};
    GetWindowRect(control, &place);
    const HDC screen = GetDC(nullptr);
    std::vector<COLORREF> pixels;
    for (LONG y = place.top; y < place.bottom; ++y)
        for (LONG x = place.left; x < place.right; ++x)
            pixels.push_back(GetPixel(screen, x, y));
    ReleaseDC(nullptr, screen);
    return pixels;
}

// Waits until the condition holds; false when it did not within the patience.
bool waitFor(const std::function<bool()>& condition) {
    const auto end = std::chrono::steady_clock::now() + kPatience;
    while (std::chrono::steady_clock::now() < end) {
        if (condition())
            return true;
        std::this_thread::sleep_for(std::chrono::milliseconds(20));
    }
    return condition();
}

// A control as the user sees it: place in the window's client area, text, state.
struct Control {
    HWND handle = nullptr;
    std::wstring kind;
    std::wstring text;
    RECT place{};
    bool enabled = false;
    LONG_PTR style = 0;
    LONG_PTR extendedStyle = 0;
};

std::vector<Control> controlsOf(HWND window) {
    std::vector<Control> controls;
    // In the order the window made them, which is the order Tab follows.
    for (HWND child = GetWindow(window, GW_CHILD); child != nullptr;
         child = GetWindow(child, GW_HWNDNEXT)) {
        Control control;
        control.handle = child;
        control.kind = classOf(child);
        control.text = textOf(child);
        GetWindowRect(child, &control.place);
        MapWindowPoints(nullptr, window, reinterpret_cast<POINT*>(&control.place), 2);
        control.enabled = IsWindowEnabled(child) != FALSE;
        control.style = GetWindowLongPtrW(child, GWL_STYLE);
        control.extendedStyle = GetWindowLongPtrW(child, GWL_EXSTYLE);
        controls.push_back(control);
    }
    return controls;
}

HWND childWithText(HWND window, const std::wstring& text) {
    for (const Control& control : controlsOf(window))
        if (control.text == text)
            return control.handle;
    return nullptr;
}

// A message box as the test reads it.
struct Box {
    HWND handle = nullptr;
    std::wstring title;
    std::wstring text;
    std::vector<std::wstring> buttons;
    std::vector<RECT> buttonPlaces;
    // The control that shows its icon; none for a box without.
    HWND icon = nullptr;
};

// The icon of the system's own message box of that style (MB_ICONSTOP, ...), as it shows on the
// screen: the one a box of the program's is compared with.
std::vector<COLORREF> drawSystemBoxIcon(UINT style);

// Each is drawn once per run: a box takes a while to come.
const std::vector<COLORREF>& systemBoxIcon(UINT style) {
    static std::map<UINT, std::vector<COLORREF>> drawn;
    const auto found = drawn.find(style);
    return found != drawn.end() ? found->second
                                : drawn.emplace(style, drawSystemBoxIcon(style)).first->second;
}

std::vector<COLORREF> drawSystemBoxIcon(UINT style) {
    const std::wstring title = L"Referenz " + std::to_wstring(style);
    std::thread box([&] { MessageBoxW(nullptr, L"Referenz", title.c_str(), MB_OK | style); });
    HWND shown = nullptr;
    HWND icon = nullptr;
    waitFor([&] {
        shown = FindWindowW(L"#32770", title.c_str());
        return shown != nullptr && IsWindowVisible(shown);
    });
    for (HWND child = GetWindow(shown, GW_CHILD); child != nullptr;
         child = GetWindow(child, GW_HWNDNEXT))
        if ((GetWindowLongPtrW(child, GWL_STYLE) & SS_TYPEMASK) == SS_ICON &&
            IsWindowVisible(child))
            icon = child;
    std::vector<COLORREF> pixels = icon != nullptr ? pixelsOnScreen(icon) : std::vector<COLORREF>();
    PostMessageW(shown, WM_COMMAND, IDOK, 0);
    box.join();
    return pixels;
}

class WindowUnderWine : public ::testing::Test {
protected:
    void SetUp() override { ASSERT_FALSE(m_dir.empty()) << "no scratch folder"; }

    void TearDown() override {
        if (m_process.hProcess == nullptr)
            return;
        if (WaitForSingleObject(m_process.hProcess, 0) == WAIT_TIMEOUT) {
            TerminateProcess(m_process.hProcess, 99);
            WaitForSingleObject(m_process.hProcess, INFINITE);
        }
        CloseHandle(m_process.hThread);
        CloseHandle(m_process.hProcess);
    }

    // Starts kvconv.exe with the arguments and waits for its window.
    HWND start(const std::vector<std::wstring>& arguments = {}) {
        const std::wstring program = wide(KVCONV_WINDOW_PATH);
        std::wstring commandLine = quote(program);
        for (const std::wstring& argument : arguments)
            commandLine += L" " + quote(argument);
        STARTUPINFOW startup{};
        startup.cb = sizeof startup;
        if (!CreateProcessW(program.c_str(), commandLine.data(), nullptr, nullptr, FALSE, 0,
                            nullptr, nullptr, &startup, &m_process)) {
            ADD_FAILURE() << "kvconv.exe did not start: " << GetLastError();
            return nullptr;
        }
        waitFor([this] {
            m_window = windowOfProcess(L"KvconvMainWindow");
            return m_window != nullptr && IsWindowVisible(m_window);
        });
        EXPECT_NE(m_window, nullptr) << "no window titled Kalvor Converter";
        return m_window;
    }

    // A visible top-level window of the program's, of that class, titled as the application.
    // With `titled` false, one of another title (the system's file dialogs have their own).
    // Other than `except`, when given.
    HWND windowOfProcess(const std::wstring& kind, bool titled = true,
                         HWND except = nullptr) const {
        struct Search {
            DWORD process;
            const std::wstring* kind;
            bool titled;
            HWND except;
            HWND found;
        } search{m_process.dwProcessId, &kind, titled, except, nullptr};
        EnumWindows(
            [](HWND window, LPARAM parameter) -> BOOL {
                auto& wanted = *reinterpret_cast<Search*>(parameter);
                DWORD process = 0;
                GetWindowThreadProcessId(window, &process);
                if (process == wanted.process && window != wanted.except &&
                    IsWindowVisible(window) && classOf(window) == *wanted.kind &&
                    (textOf(window) == kTitle) == wanted.titled) {
                    wanted.found = window;
                    return FALSE;
                }
                return TRUE;
            },
            reinterpret_cast<LPARAM>(&search));
        return search.found;
    }

    // Waits for a message box of the program and reads it.
    Box waitForBox(HWND except = nullptr) const {
        Box box;
        waitFor([&] {
            box.handle = windowOfProcess(L"#32770", true, except);
            return box.handle != nullptr && GetWindow(box.handle, GW_CHILD) != nullptr;
        });
        if (box.handle == nullptr) {
            ADD_FAILURE() << "no message box came";
            return box;
        }
        box.title = textOf(box.handle);
        std::vector<Control> controls = controlsOf(box.handle);
        // The buttons from left to right; the system's box hides those it does not use.
        std::sort(controls.begin(), controls.end(), [](const Control& one, const Control& other) {
            return one.place.left < other.place.left;
        });
        for (const Control& control : controls) {
            if ((control.style & WS_VISIBLE) == 0)
                continue;
            if (_wcsicmp(control.kind.c_str(), L"Button") == 0) {
                box.buttons.push_back(control.text);
                box.buttonPlaces.push_back(control.place);
            } else if ((control.style & SS_TYPEMASK) == SS_ICON &&
                       SendMessageW(control.handle, STM_GETICON, 0, 0) != 0)
                box.icon = control.handle;
            else if (!control.text.empty() && box.text.empty())
                box.text = control.text;
        }
        return box;
    }

    // Answers a box with a key, as the user would, and waits until it has gone.
    static void pressKey(const Box& box, WPARAM key) {
        HWND focused = nullptr;
        for (const Control& control : controlsOf(box.handle))
            if ((control.style & BS_TYPEMASK) == BS_DEFPUSHBUTTON &&
                _wcsicmp(control.kind.c_str(), L"Button") == 0)
                focused = control.handle;
        PostMessageW(focused != nullptr ? focused : box.handle, WM_KEYDOWN, key, 0);
        PostMessageW(focused != nullptr ? focused : box.handle, WM_KEYUP, key, 0xC0000001);
        EXPECT_TRUE(waitFor([&] { return !IsWindow(box.handle) || !IsWindowVisible(box.handle); }))
            << "the box stayed after key " << key;
    }

    static void pressButton(HWND box, const std::wstring& text) {
        const HWND button = childWithText(box, text);
        ASSERT_NE(button, nullptr) << utf8(text);
        PostMessageW(button, BM_CLICK, 0, 0);
        EXPECT_TRUE(waitFor([&] { return !IsWindow(box) || !IsWindowVisible(box); }));
    }

    void setTarget(const fs::path& path) const {
        SendMessageW(control(L"", 4).handle, WM_SETTEXT, 0,
                     reinterpret_cast<LPARAM>(path.wstring().c_str()));
    }

    // The control at that place in the creation order (0: "Quelle:", 3: source, 4: target,
    // 6: "Konvertieren").
    Control control(const std::wstring&, std::size_t index) const {
        const std::vector<Control> controls = controlsOf(m_window);
        return index < controls.size() ? controls[index] : Control{};
    }

    void pressConvert() const {
        const Control convert = control(L"", 6);
        EXPECT_EQ(convert.text, L"Konvertieren");
        EXPECT_TRUE(convert.enabled);
        PostMessageW(convert.handle, BM_CLICK, 0, 0);
    }

    // Drops files on the window at a point of its client area as Explorer does: the system's
    // drop handle is a DROPFILES block of fixed memory in the receiving program.
    void dropFiles(const std::vector<fs::path>& files, POINT point) const {
        std::wstring names;
        for (const fs::path& file : files)
            names += file.wstring() + L'\0';
        names += L'\0';
        DROPFILES header{};
        header.pFiles = sizeof header;
        header.pt = point;
        header.fWide = TRUE;
        std::string block(sizeof header + names.size() * sizeof(wchar_t), '\0');
        std::memcpy(block.data(), &header, sizeof header);
        std::memcpy(block.data() + sizeof header, names.data(), names.size() * sizeof(wchar_t));
        void* remote = VirtualAllocEx(m_process.hProcess, nullptr, block.size(),
                                      MEM_COMMIT | MEM_RESERVE, PAGE_READWRITE);
        ASSERT_NE(remote, nullptr);
        ASSERT_TRUE(
            WriteProcessMemory(m_process.hProcess, remote, block.data(), block.size(), nullptr));
        PostMessageW(m_window, WM_DROPFILES, reinterpret_cast<WPARAM>(remote), 0);
    }

    static POINT middleOf(const RECT& place) {
        return {(place.left + place.right) / 2, (place.top + place.bottom) / 2};
    }

    DWORD waitForExit() const {
        DWORD code = 999;
        EXPECT_EQ(WaitForSingleObject(m_process.hProcess, 30000), WAIT_OBJECT_0)
            << "kvconv.exe did not end";
        GetExitCodeProcess(m_process.hProcess, &code);
        return code;
    }

    kvconv::testing::WideTempDir m_scratch{L"kvconv-window-"};
    const fs::path m_dir = m_scratch.path();
    PROCESS_INFORMATION m_process{};
    HWND m_window = nullptr;
};

// The boxes the shared decisions give for a conversion of these paths, run here as well.
std::vector<kvconv::window::OutcomeBox> expectedBoxes(const fs::path& source,
                                                      const fs::path& target,
                                                      const kvconv::DocumentFormat& format) {
    const kvconv::DocumentOptions options = kvconv::window::conversionOptions(format);
    const kvconv::ConversionOutcome outcome =
        kvconv::runConversion(utf8(source.wstring()), utf8(target.wstring()), options);
    return kvconv::window::outcomeBoxes(outcome, options, utf8(target.wstring()));
}

std::wstring expectedBoxText(const fs::path& source, const fs::path& target,
                             const kvconv::DocumentFormat& format) {
    const auto boxes = expectedBoxes(source, target, format);
    return boxes.empty() ? std::wstring() : wide(boxes.front().text);
}

TEST_F(WindowUnderWine, ShowsTheFormAsDesignedWithTheFocusOnTheFirstButton) {
    ASSERT_NE(start(), nullptr);
    const LONG_PTR style = GetWindowLongPtrW(m_window, GWL_STYLE);
    EXPECT_NE(style & WS_MINIMIZEBOX, 0) << "minimise offered";
    EXPECT_EQ(style & WS_MAXIMIZEBOX, 0) << "no maximise";
    EXPECT_EQ(style & WS_THICKFRAME, 0) << "fixed size";
    EXPECT_NE(style & WS_SYSMENU, 0);

    const std::vector<Control> controls = controlsOf(m_window);
    ASSERT_EQ(controls.size(), 8U);
    // The design's text height is 13; the window scales by the height its font measures,
    // which the first label's height is.
    const int textHeight = controls[0].place.bottom - controls[0].place.top;
    ASSERT_GT(textHeight, 0);
    const auto scaled = [textHeight](int value) { return MulDiv(value, textHeight, 13); };
    RECT client{};
    GetClientRect(m_window, &client);
    EXPECT_EQ(client.right, scaled(405));
    EXPECT_EQ(client.bottom, scaled(109));

    struct Expected {
        const wchar_t* kind;
        const wchar_t* text;
        int left, top, width, height;
        bool enabled;
        bool tabStop;
    };
    const Expected expected[] = {
        {L"Static", L"Quelle:", 8, 10, 33, 13, true, false},
        {L"Static", L"Ziel:", 8, 50, 20, 13, true, false},
        {L"Button", L"Durchsuchen...", 312, 8, 89, 25, true, true},
        {L"Edit", L"", 48, 8, 257, 19, true, true},
        {L"Edit", L"", 48, 48, 257, 19, true, true},
        {L"Button", L"Durchsuchen...", 312, 48, 89, 25, true, true},
        {L"Button", L"Konvertieren", 216, 80, 91, 25, false, true},
        {L"Button", L"Beenden", 312, 80, 89, 25, true, true},
    };
    for (std::size_t index = 0; index < controls.size(); ++index) {
        const Control& got = controls[index];
        const Expected& want = expected[index];
        SCOPED_TRACE(utf8(want.text) + " #" + std::to_string(index));
        EXPECT_EQ(_wcsicmp(got.kind.c_str(), want.kind), 0) << utf8(got.kind);
        EXPECT_EQ(got.text, want.text);
        EXPECT_EQ(got.place.left, scaled(want.left));
        EXPECT_EQ(got.place.top, scaled(want.top));
        // A label grows where its face is wider than the design's; nothing else does.
        if (index >= 2)
            EXPECT_EQ(got.place.right - got.place.left, scaled(want.width));
        else
            EXPECT_GE(got.place.right - got.place.left, scaled(want.width));
        EXPECT_EQ(got.place.bottom - got.place.top, scaled(want.height));
        EXPECT_EQ(got.enabled, want.enabled);
        EXPECT_EQ((got.style & WS_TABSTOP) != 0, want.tabStop);
    }
    // (An edit draws the plain line of WS_BORDER itself and takes the style off its window.)
    for (const std::size_t edit : {3U, 4U}) {
        EXPECT_NE(controls[edit].style & ES_READONLY, 0) << "read-only";
        EXPECT_EQ(controls[edit].extendedStyle & WS_EX_CLIENTEDGE, 0) << "flat, no sunken border";
    }
    // Tab: first button, both fields, second button, Konvertieren passed over while disabled,
    // Beenden, and round again.
    const HWND order[] = {controls[2].handle, controls[3].handle, controls[4].handle,
                          controls[5].handle, controls[7].handle, controls[2].handle};
    for (std::size_t step = 0; step + 1 < std::size(order); ++step)
        EXPECT_EQ(GetNextDlgTabItem(m_window, order[step], FALSE), order[step + 1]) << step;

    GUITHREADINFO thread{};
    thread.cbSize = sizeof thread;
    ASSERT_TRUE(waitFor([&] {
        return GetGUIThreadInfo(m_process.dwThreadId, &thread) && thread.hwndFocus != nullptr;
    }));
    EXPECT_EQ(thread.hwndFocus, controls[2].handle) << "the focus on the first button";

    // Centred on the screen.
    RECT frame{};
    GetWindowRect(m_window, &frame);
    EXPECT_LE(std::abs((frame.left + frame.right) / 2 - GetSystemMetrics(SM_CXSCREEN) / 2), 1);
    EXPECT_LE(std::abs((frame.top + frame.bottom) / 2 - GetSystemMetrics(SM_CYSCREEN) / 2), 1);

    // "Beenden" ends the program with exit code 0.
    PostMessageW(controls[7].handle, BM_CLICK, 0, 0);
    EXPECT_EQ(waitForExit(), 0U);
}

TEST_F(WindowUnderWine, ProgramFileHasItsVersionLanguageAndSixIcons) {
    const std::wstring program = wide(KVCONV_WINDOW_PATH);
    DWORD ignored = 0;
    const DWORD size = GetFileVersionInfoSizeW(program.c_str(), &ignored);
    ASSERT_GT(size, 0U);
    std::vector<char> info(size);
    ASSERT_TRUE(GetFileVersionInfoW(program.c_str(), 0, size, info.data()));
    struct Translation {
        WORD language;
        WORD codePage;
    }* translation = nullptr;
    UINT length = 0;
    ASSERT_TRUE(VerQueryValueW(info.data(), L"\\VarFileInfo\\Translation",
                               reinterpret_cast<void**>(&translation), &length));
    EXPECT_EQ(translation->language, 0x0407) << "German (Germany)";
    EXPECT_EQ(translation->codePage, 1252);
    const auto value = [&](const wchar_t* name) {
        wchar_t* text = nullptr;
        UINT count = 0;
        const std::wstring key = std::wstring(L"\\StringFileInfo\\040704E4\\") + name;
        if (!VerQueryValueW(info.data(), key.c_str(), reinterpret_cast<void**>(&text), &count))
            return std::wstring();
        return std::wstring(text);
    };
    EXPECT_EQ(value(L"FileVersion"), L"1.1.2004.419");
    EXPECT_EQ(value(L"ProductVersion"), L"1.1.2004.419");
    EXPECT_EQ(value(L"ProductName"), L"Kalvor Converter");
    EXPECT_EQ(value(L"FileDescription"), L"Kalvor Converter Executable");
    EXPECT_EQ(value(L"InternalName"), L"kvconv");

    const HMODULE file = LoadLibraryExW(program.c_str(), nullptr, LOAD_LIBRARY_AS_DATAFILE);
    ASSERT_NE(file, nullptr);
    const HRSRC group = FindResourceW(file, L"MAINICON", MAKEINTRESOURCEW(14));
    ASSERT_NE(group, nullptr) << "MAINICON";
    const auto* directory = static_cast<const WORD*>(LockResource(LoadResource(file, group)));
    ASSERT_NE(directory, nullptr);
    // reserved, type, count, then 14-byte entries: width, height, colours, ..., bit count.
    ASSERT_EQ(directory[2], 6) << "six images";
    std::vector<std::pair<int, int>> images;
    const auto* entries = reinterpret_cast<const BYTE*>(directory + 3);
    for (int index = 0; index < 6; ++index) {
        const BYTE* entry = entries + 14 * index;
        const int side = entry[0];
        const int bits = entry[6] | (entry[7] << 8);
        images.emplace_back(side, bits);
    }
    std::sort(images.begin(), images.end());
    const std::vector<std::pair<int, int>> wanted = {{16, 4}, {16, 8}, {32, 4},
                                                     {32, 8}, {48, 4}, {48, 8}};
    EXPECT_EQ(images, wanted) << "16, 32 and 48 pixels, each in 16 and in 256 colours";
    FreeLibrary(file);
}

TEST_F(WindowUnderWine, ConvertsAsTheLinuxProgramDoesWithTheEnablingRule) {
    const char* const fixtures = std::getenv("KVCONV_WINDOW_FIXTURES");
    ASSERT_NE(fixtures, nullptr) << "KVCONV_WINDOW_FIXTURES names no folder";
    const fs::path folder = fromLinux(fixtures);
    // Names outside Windows-1252 reach the engine intact, both ways.
    const fs::path work = m_dir / L"Zeiten \u03A9 \u65E5\u672C";
    fs::create_directories(work);
    const fs::path source = work / L"Quelle \u0141\u00F3d\u017A.kvf";
    fs::copy_file(folder / L"source.kvf", source);

    ASSERT_NE(start(), nullptr);
    // The target alone leaves "Konvertieren" disabled, both enable it.
    const fs::path target = work / L"Ziel \u20AC \U0001F600.kvx";
    setTarget(target);
    EXPECT_FALSE(control(L"", 6).enabled);
    SendMessageW(control(L"", 3).handle, WM_SETTEXT, 0,
                 reinterpret_cast<LPARAM>(source.wstring().c_str()));
    ASSERT_TRUE(waitFor([&] { return control(L"", 6).enabled; }));

    pressConvert();
    Box box = waitForBox();
    EXPECT_EQ(box.title, kTitle);
    EXPECT_EQ(box.icon, nullptr) << "no icon";
    EXPECT_EQ(box.text.rfind(L"Konvertierung fertig\n", 0), 0U) << utf8(box.text);
    EXPECT_NE(box.text.find(L"Kalvor-XML-Dokument geschrieben."), std::wstring::npos);
    // What the document lacks of its source, in a line of the same box.
    EXPECT_NE(box.text.find(L"\n2 Eintr\u00E4ge nicht geschrieben: ihre Projektnummer"),
              std::wstring::npos)
        << utf8(box.text);
    EXPECT_NE(box.text.find(L"\n\nGeschrieben: " + target.wstring()), std::wstring::npos)
        << utf8(box.text);
    // The source's records have findings: the box offers their report.
    EXPECT_EQ((std::vector<std::wstring>{L"Ordner \u00F6ffnen", L"Pr\u00FCfbericht", L"OK"}),
              box.buttons);
    // Every button as wide as the widest name needs, none overlapping the next.
    for (std::size_t index = 0; index + 1 < box.buttonPlaces.size(); ++index) {
        EXPECT_EQ(box.buttonPlaces[index].right - box.buttonPlaces[index].left,
                  box.buttonPlaces[index + 1].right - box.buttonPlaces[index + 1].left);
        EXPECT_LT(box.buttonPlaces[index].right, box.buttonPlaces[index + 1].left);
    }
    // The report shows over the box and closes back to it.
    const HWND reportButton = childWithText(box.handle, L"Pr\u00FCfbericht");
    ASSERT_NE(reportButton, nullptr);
    PostMessageW(reportButton, BM_CLICK, 0, 0);
    const Box report = waitForBox(box.handle);
    EXPECT_TRUE(IsWindowVisible(box.handle)) << "the box stays while its report shows";
    pressButton(report.handle, L"OK");
    EXPECT_TRUE(IsWindowVisible(box.handle));
    // Escape closes it as OK does; the target is what the Linux program writes.
    pressKey(box, VK_ESCAPE);
    EXPECT_EQ(readFile(target), readFile(folder / L"expected.kvx"));
    // What the boxes said is what both windows decide for this conversion.
    const auto expected = expectedBoxes(source, target, kvconv::kvxDocumentFormat());
    ASSERT_EQ(expected.size(), 1U);
    EXPECT_EQ(box.text, wide(expected.front().text));
    ASSERT_FALSE(expected.front().findings.empty());
    EXPECT_EQ(report.text, wide(expected.front().findings));

    // Again into CSV: a spreadsheet's box also offers "Öffnen"; Enter presses OK.
    const fs::path csv = work / L"Stunden.csv";
    setTarget(csv);
    pressConvert();
    box = waitForBox();
    EXPECT_NE(box.text.find(L"CSV-Tabelle geschrieben."), std::wstring::npos) << utf8(box.text);
    EXPECT_EQ((std::vector<std::wstring>{L"Ordner \u00F6ffnen", L"\u00D6ffnen", L"Pr\u00FCfbericht",
                                         L"OK"}),
              box.buttons);
    pressKey(box, VK_RETURN);
    EXPECT_EQ(readFile(csv), readFile(folder / L"expected.csv"));
    // Both edits keep their texts and "Konvertieren" stays enabled.
    EXPECT_EQ(control(L"", 3).text, source.wstring());
    EXPECT_EQ(control(L"", 4).text, csv.wstring());
    EXPECT_TRUE(control(L"", 6).enabled);

    // The close button ends the program as "Beenden" does.
    PostMessageW(m_window, WM_SYSCOMMAND, SC_CLOSE, 0);
    EXPECT_EQ(waitForExit(), 0U);
}

TEST_F(WindowUnderWine, SaveDialogListsTheFormatsThisBuildWritesAndProposesTheSourcesName) {
    const fs::path source = m_dir / L"Zeiten.kvf";
    writeFile(source, kvconv::testsupport::version1File(kvconv::testsupport::sampleContent()));
    ASSERT_NE(start({source.wstring()}), nullptr);
    PostMessageW(control(L"", 5).handle, BM_CLICK, 0, 0);
    HWND dialog = nullptr;
    ASSERT_TRUE(waitFor([&] {
        dialog = windowOfProcess(L"#32770", false);
        return dialog != nullptr;
    })) << "no save dialog";
    // The filter list (cmb1 of the system's dialog template).
    const HWND filters = GetDlgItem(dialog, 0x470);
    ASSERT_NE(filters, nullptr);
    std::vector<std::wstring> listed;
    const auto count = SendMessageW(filters, CB_GETCOUNT, 0, 0);
    for (LRESULT index = 0; index < count; ++index) {
        std::wstring item(
            static_cast<std::size_t>(SendMessageW(filters, CB_GETLBTEXTLEN, index, 0)) + 1, L'\0');
        item.resize(static_cast<std::size_t>(
            SendMessageW(filters, CB_GETLBTEXT, index, reinterpret_cast<LPARAM>(item.data()))));
        listed.push_back(item);
    }
    std::vector<std::wstring> expected;
    for (const kvconv::window::DialogFilter& filter : kvconv::window::targetFilters())
        expected.push_back(wide(filter.description));
    EXPECT_EQ(listed, expected);
    EXPECT_EQ(expected.front(), L"Kalvor XML File (*.kvx)");
    EXPECT_EQ(expected.back(), L"Alle Dateien (*.*)");
    EXPECT_EQ(std::find(expected.begin(), expected.end(), L"Stundennachweis (*.pdf)"),
              expected.end())
        << "no format this build cannot write";
    EXPECT_EQ(SendMessageW(filters, CB_GETCURSEL, 0, 0), 0) << "the first entry at the first use";
    // The name field (cmb13, or edt1 in older templates) proposes the source's name.
    HWND name = GetDlgItem(dialog, 0x47c);
    if (name == nullptr)
        name = GetDlgItem(dialog, 0x480);
    ASSERT_NE(name, nullptr);
    EXPECT_NE(textOf(name).find(L"Zeiten.kvx"), std::wstring::npos) << utf8(textOf(name));
    // Cancelled, it changes nothing.
    PostMessageW(dialog, WM_COMMAND, IDCANCEL, 0);
    EXPECT_TRUE(waitFor([&] { return !IsWindow(dialog); }));
    EXPECT_EQ(control(L"", 4).text, L"");
    EXPECT_FALSE(control(L"", 6).enabled);

    // A bare name confirmed with the CSV entry gets its extension; the next use opens with
    // that name and that entry.
    const auto csv = std::find(expected.begin(), expected.end(), L"CSV-Tabelle (*.csv)");
    ASSERT_NE(csv, expected.end());
    const auto csvIndex = static_cast<WPARAM>(csv - expected.begin());
    const auto openDialog = [&] {
        PostMessageW(control(L"", 5).handle, BM_CLICK, 0, 0);
        dialog = nullptr;
        EXPECT_TRUE(waitFor([&] {
            dialog = windowOfProcess(L"#32770", false);
            return dialog != nullptr;
        }));
        name = GetDlgItem(dialog, 0x47c) != nullptr ? GetDlgItem(dialog, 0x47c)
                                                    : GetDlgItem(dialog, 0x480);
    };
    openDialog();
    ASSERT_NE(dialog, nullptr);
    const HWND list = GetDlgItem(dialog, 0x470);
    SendMessageW(list, CB_SETCURSEL, csvIndex, 0);
    // As the list tells the dialog a choice made with the mouse.
    for (const WORD notification : {CBN_SELCHANGE, CBN_SELENDOK})
        SendMessageW(dialog, WM_COMMAND, MAKEWPARAM(0x470, notification),
                     reinterpret_cast<LPARAM>(list));
    SendMessageW(name, WM_SETTEXT, 0, reinterpret_cast<LPARAM>(L"Stunden 2024.03"));
    PostMessageW(dialog, WM_COMMAND, IDOK, 0);
    ASSERT_TRUE(waitFor([&] { return !IsWindow(dialog); }));
    const fs::path chosen = m_dir / L"Stunden 2024.03.csv";
    EXPECT_EQ(control(L"", 4).text, chosen.wstring()) << "a dot alone is no extension";
    EXPECT_TRUE(control(L"", 6).enabled);
    openDialog();
    ASSERT_NE(dialog, nullptr);
    EXPECT_EQ(SendMessageW(GetDlgItem(dialog, 0x470), CB_GETCURSEL, 0, 0),
              static_cast<LRESULT>(csvIndex));
    EXPECT_NE(textOf(name).find(L"Stunden 2024.03.csv"), std::wstring::npos) << utf8(textOf(name));
    PostMessageW(dialog, WM_COMMAND, IDCANCEL, 0);
    EXPECT_TRUE(waitFor([&] { return !IsWindow(dialog); }));
    EXPECT_EQ(control(L"", 4).text, chosen.wstring());
}

TEST_F(WindowUnderWine, DroppedFilesBecomeSourceOrTargetOrAreExplained) {
    const fs::path source = m_dir / L"Quelle \u0416.kvf";
    writeFile(source, kvconv::testsupport::version1File(kvconv::testsupport::sampleContent()));
    const fs::path existing = m_dir / L"alt.csv";
    writeFile(existing, "alt");
    ASSERT_NE(start(), nullptr);
    const POINT elsewhere{4, 100};
    const POINT onTarget = middleOf(control(L"", 4).place);

    // Anywhere but on "Ziel": the source.
    dropFiles({source}, elsewhere);
    ASSERT_TRUE(waitFor([&] { return control(L"", 3).text == source.wstring(); }));
    // A new name on "Ziel": the target, with the save dialog's extension.
    dropFiles({m_dir / L"neu"}, onTarget);
    ASSERT_TRUE(waitFor([&] { return !control(L"", 4).text.empty(); }));
    EXPECT_EQ(control(L"", 4).text, (m_dir / L"neu.kvx").wstring());
    EXPECT_TRUE(control(L"", 6).enabled);

    // An existing file on "Ziel": the save dialog's question first; "Nein" keeps the target.
    dropFiles({existing}, onTarget);
    Box question = waitForBox();
    EXPECT_NE(question.text.find(L"alt.csv ist bereits vorhanden."), std::wstring::npos)
        << utf8(question.text);
    EXPECT_EQ(question.buttons, (std::vector<std::wstring>{L"Ja", L"Nein"}));
    pressButton(question.handle, L"Nein");
    EXPECT_EQ(control(L"", 4).text, (m_dir / L"neu.kvx").wstring());
    dropFiles({existing}, onTarget);
    question = waitForBox();
    pressButton(question.handle, L"Ja");
    ASSERT_TRUE(waitFor([&] { return control(L"", 4).text == existing.wstring(); }));

    // What cannot be taken is explained in the error box, and nothing changes.
    struct Refused {
        std::vector<fs::path> files;
        std::string text;
    };
    const Refused refused[] = {
        {{source, existing}, kvconv::severalFilesDroppedText(2)},
        {{m_dir}, kvconv::sourceIsFolderText(utf8(m_dir.wstring()))},
        {{m_dir / L"fehlt.kvf"},
         kvconv::sourceNotFoundText(utf8((m_dir / L"fehlt.kvf").wstring()))},
    };
    for (const Refused& drop : refused) {
        dropFiles(drop.files, elsewhere);
        const Box box = waitForBox();
        EXPECT_EQ(box.text, wide(drop.text));
        EXPECT_NE(box.icon, nullptr) << "the error box";
        pressButton(box.handle, L"OK");
    }
    dropFiles({m_dir / L"kein Ordner" / L"ziel.kvx"}, onTarget);
    const Box box = waitForBox();
    EXPECT_EQ(box.text,
              wide(kvconv::targetFolderNotFoundText(utf8((m_dir / L"kein Ordner").wstring()))));
    pressButton(box.handle, L"OK");
    EXPECT_EQ(control(L"", 3).text, source.wstring());
    EXPECT_EQ(control(L"", 4).text, existing.wstring());
}

TEST_F(WindowUnderWine, SourceFromTheCommandLineAndARefusedOne) {
    const fs::path refused = m_dir / L"neu \u0416.kvf";
    writeFile(refused, kvconv::testsupport::signedHeader(2));
    ASSERT_NE(start({refused.wstring()}), nullptr);
    EXPECT_EQ(control(L"", 3).text, refused.wstring()) << "the argument became the source";
    const fs::path target = m_dir / L"ziel.kvx";
    setTarget(target);
    ASSERT_TRUE(waitFor([&] { return control(L"", 6).enabled; }));
    pressConvert();
    const Box box = waitForBox();
    EXPECT_EQ(box.text, wide(kvconv::unsupportedVersionText(utf8(refused.wstring()))));
    EXPECT_EQ(box.icon, nullptr);
    EXPECT_EQ(box.buttons, std::vector<std::wstring>{L"OK"});
    pressButton(box.handle, L"OK");
    EXPECT_FALSE(fs::exists(target)) << "nothing written for a refused source";
}

TEST_F(WindowUnderWine, ArgumentThatCannotBeASourceIsExplained) {
    const fs::path missing = m_dir / L"fehlt.kvf";
    ASSERT_NE(start({missing.wstring()}), nullptr);
    const Box box = waitForBox();
    EXPECT_EQ(box.text, wide(kvconv::sourceNotFoundText(utf8(missing.wstring()))));
    ASSERT_NE(box.icon, nullptr) << "the error box's stop icon";
    EXPECT_EQ(pixelsOnScreen(box.icon), systemBoxIcon(MB_ICONSTOP));
    pressButton(box.handle, L"OK");
    EXPECT_EQ(control(L"", 3).text, L"") << "no source";
}

TEST_F(WindowUnderWine, ErrorBoxWithTheStopIconAndTheGermanLineOfHelp) {
    const fs::path source = m_dir / L"quelle.kvf";
    writeFile(source, kvconv::testsupport::version1File(kvconv::testsupport::sampleContent()));
    const fs::path target = m_dir / L"kein Ordner" / L"ziel.kvx";
    ASSERT_NE(start({source.wstring()}), nullptr);
    setTarget(target);
    ASSERT_TRUE(waitFor([&] { return control(L"", 6).enabled; }));
    pressConvert();
    const Box box = waitForBox();
    EXPECT_EQ(box.title, kTitle);
    ASSERT_NE(box.icon, nullptr);
    const std::vector<COLORREF> shown = pixelsOnScreen(box.icon);
    EXPECT_EQ(shown, systemBoxIcon(MB_ICONSTOP)) << "the stop icon";
    EXPECT_NE(shown, systemBoxIcon(MB_ICONWARNING));
    // The platform's text, with its "." appended, then the German line naming the file.
    const std::wstring firstLine = box.text.substr(0, box.text.find(L'\n'));
    EXPECT_EQ(firstLine.back(), L'.') << utf8(box.text);
    EXPECT_NE(box.text.find(L'\n'), std::wstring::npos) << "a line of help below";
    EXPECT_EQ(box.text, expectedBoxText(source, target, kvconv::kvxDocumentFormat()));
    pressButton(box.handle, L"OK");
    EXPECT_TRUE(control(L"", 6).enabled) << "the window goes on";
}

TEST_F(WindowUnderWine, CancelledConversionLeavesTheOldTarget) {
    const fs::path source = m_dir / L"gross.kvf";
    writeFile(source, kvconv::testsupport::generatedSignedFile(800000, 50));
    const fs::path target = m_dir / L"alt.xlsx";
    writeFile(target, "das alte Ziel");
    ASSERT_NE(start({source.wstring()}), nullptr);
    // Set directly, as a dropped existing target is once its question has been answered.
    setTarget(target);
    ASSERT_TRUE(waitFor([&] { return control(L"", 6).enabled; }));
    const auto pressed = std::chrono::steady_clock::now();
    pressConvert();
    HWND progress = nullptr;
    ASSERT_TRUE(waitFor([&] {
        progress = windowOfProcess(L"KvconvProgressBox");
        return progress != nullptr;
    })) << "no progress box";
    EXPECT_GE(std::chrono::steady_clock::now() - pressed, std::chrono::milliseconds(450))
        << "the progress box waits half a second";
    // Meanwhile the window's buttons wait.
    EXPECT_FALSE(control(L"", 2).enabled);
    EXPECT_FALSE(control(L"", 7).enabled);
    pressButton(progress, L"Abbrechen");
    const Box box = waitForBox();
    EXPECT_EQ(box.text, wide(kvconv::kTextConversionCancelled));
    pressButton(box.handle, L"OK");
    EXPECT_EQ(readFile(target), "das alte Ziel");
    std::vector<std::wstring> left;
    for (const auto& entry : fs::directory_iterator(m_dir))
        left.push_back(entry.path().filename().wstring());
    std::sort(left.begin(), left.end());
    EXPECT_EQ(left, (std::vector<std::wstring>{L"alt.xlsx", L"gross.kvf"}))
        << "no file of the conversion left behind";
    EXPECT_TRUE(control(L"", 2).enabled) << "the buttons are back";

    // Closing the window stops the conversion the same way, and the window closes after.
    pressConvert();
    ASSERT_TRUE(waitFor([&] { return windowOfProcess(L"KvconvProgressBox") != nullptr; }));
    PostMessageW(m_window, WM_SYSCOMMAND, SC_CLOSE, 0);
    const Box closing = waitForBox();
    EXPECT_EQ(closing.text, wide(kvconv::kTextConversionCancelled));
    pressButton(closing.handle, L"OK");
    EXPECT_EQ(waitForExit(), 0U);
    EXPECT_EQ(readFile(target), "das alte Ziel");
}

} // namespace
