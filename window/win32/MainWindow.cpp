/*
 * Builds the main window and drives it from choosing a source and a target to showing the outcome.
 * Paths come from the file dialogs, from dropped files or from the first argument, and end up in
 * two read-only fields, whose change notices decide whether the convert button is enabled. System
 * messages pass through procedure() to handle() and on to command(). While convert() runs, m_run
 * points to the conversion and serves as the busy mark that the other handlers test. Explanations
 * and the question about a dropped target are put off by messages the window posts to itself.
 */
#include "win32/MainWindow.h"

#include "win32/Boxes.h"
#include "win32/ConversionBeside.h"
#include "win32/WideText.h"

#include "common/DialogFilters.h"
#include "common/HandedOver.h"
#include "common/OutcomeTexts.h"
#include "texts/ConversionTexts.h"
#include "texts/WindowTexts.h"

#include <objbase.h>
#include <shellapi.h>
#include <shlobj.h>
#include <shlwapi.h>

#include <exception>
#include <utility>

namespace {

const wchar_t* const kWindowClass = L"KvconvMainWindow";
// The client area and the text height of the design, at 96 pixels per inch.
constexpr int kDesignWidth = 405;
constexpr int kDesignHeight = 109;
// The unit of the whole layout: scaled() turns a design value into pixels by the ratio of the real
// text height to this one.
constexpr int kDesignTextHeight = 13;
// The window's private messages must differ from each other and from
// ConversionBeside::kEndedMessage, WM_APP + 1, which is posted to the same window.
constexpr UINT kExplainMessage = WM_APP + 2;
constexpr UINT kTakeTargetMessage = WM_APP + 3;

// The controls' numbers; IDOK and IDCANCEL are what Enter and Escape send.
constexpr int kSourceLabelId = 100;
constexpr int kTargetLabelId = 101;
constexpr int kBrowseSourceId = 102;
constexpr int kSourceEditId = 103;
constexpr int kTargetEditId = 104;
constexpr int kBrowseTargetId = 105;
constexpr int kConvertId = 106;
// Deliberately separate from IDCANCEL: Escape stops a running conversion but does not close the
// window.
constexpr int kQuitId = 107;

// There is no sizing border, as the controls are placed once and never moved. The frame
// calculation and the creation of the window must use the same style, or the inner area gets the
// wrong size.
constexpr DWORD kWindowStyle =
    WS_OVERLAPPED | WS_CAPTION | WS_SYSMENU | WS_MINIMIZEBOX | WS_CLIPCHILDREN;

std::wstring textOf(HWND control) {
    // One character more than the length, for the closing null that GetWindowTextW writes; the
    // resize then drops it. An empty field gives a buffer of one character and an empty result.
    std::wstring text(static_cast<std::size_t>(GetWindowTextLengthW(control)) + 1, L'\0');
    text.resize(static_cast<std::size_t>(
        GetWindowTextW(control, text.data(), static_cast<int>(text.size()))));
    return text;
}

// Makes a path absolute in two calls, the first for the size and the second for the text. When
// either fails, the path comes back as it was given.
std::wstring fullPath(const std::wstring& path) {
    const DWORD size = GetFullPathNameW(path.c_str(), 0, nullptr, nullptr);
    if (size == 0)
        return path;
    std::wstring full(size, L'\0');
    const DWORD length = GetFullPathNameW(path.c_str(), size, full.data(), nullptr);
    // On success the length leaves out the closing null that the size includes: for "C:\a.txt" the
    // size is 9 and the length 8. A length that is not smaller means the buffer did not suffice,
    // and the result is dropped.
    full.resize(length < size ? length : 0);
    return full.empty() ? path : full;
}

// The separator goes too, so "C:\a.txt" gives "C:" and a bare name gives an empty text. Callers
// that need the folder itself have to add the separator again.
std::wstring folderOf(const std::wstring& path) {
    const std::size_t separator = path.find_last_of(L"\\/");
    return separator == std::wstring::npos ? std::wstring() : path.substr(0, separator);
}

// Collects what the rules for sources and targets ask about a path. The disk is looked at anew on
// each call, so the facts hold only for the moment.
kvconv::window::PathFacts factsOf(const std::wstring& path) {
    kvconv::window::PathFacts facts;
    if (path.empty()) {
        facts.hasFileName = false;
        return facts;
    }
    const DWORD attributes = GetFileAttributesW(path.c_str());
    facts.exists = attributes != INVALID_FILE_ATTRIBUTES;
    // The failure value has all its bits set and would look like a folder, hence the test of
    // exists first.
    facts.isFolder = facts.exists && (attributes & FILE_ATTRIBUTE_DIRECTORY) != 0;
    const std::wstring full = fullPath(path);
    // A path that ends in a separator, such as "D:\Daten\", names a folder and no file.
    facts.hasFileName = !full.empty() && full.back() != L'\\' && full.back() != L'/';
    const std::wstring folder = folderOf(full);
    // A drive's root ("C:") is a folder too.
    const DWORD folderAttributes = GetFileAttributesW((folder + L"\\").c_str());
    // A file that stands where the folder should be does not count as one.
    facts.folderExists = folderAttributes != INVALID_FILE_ATTRIBUTES &&
                         (folderAttributes & FILE_ATTRIBUTE_DIRECTORY) != 0;
    return facts;
}

bool fontFamilyExists(const wchar_t* face) {
    LOGFONTW wanted{};
    wanted.lfCharSet = DEFAULT_CHARSET;
    lstrcpynW(wanted.lfFaceName, face, LF_FACESIZE);
    bool found = false;
    const HDC screen = GetDC(nullptr);
    // The callback is called only for fonts that match the face, so being called at all is the
    // answer; returning 0 ends the search at the first.
    EnumFontFamiliesExW(
        screen, &wanted,
        [](const LOGFONTW*, const TEXTMETRICW*, DWORD, LPARAM found) -> int {
            *reinterpret_cast<bool*>(found) = true;
            return 0;
        },
        reinterpret_cast<LPARAM>(&found), 0);
    ReleaseDC(nullptr, screen);
    return found;
}

// The shell's folder view and the programs it starts want a single-threaded apartment; the
// window itself needs none, so it is entered for the time of the call.
class ShellApartment {
public:
    // Entering an apartment that this thread has already entered also counts as success and needs
    // its own CoUninitialize. After a failure there must be none, which is why the result is kept.
    ShellApartment()
        : m_entered(SUCCEEDED(
              CoInitializeEx(nullptr, COINIT_APARTMENTTHREADED | COINIT_DISABLE_OLE1DDE))) {}
    ~ShellApartment() {
        if (m_entered)
            CoUninitialize();
    }
    ShellApartment(const ShellApartment&) = delete;
    ShellApartment& operator=(const ShellApartment&) = delete;

private:
    bool m_entered;
};

// The folder shown in the desktop's file manager with the file selected in it.
bool showInFolder(const std::wstring& file) {
    // Declared first, so that the apartment is left last, after the shell's call has returned.
    const ShellApartment apartment;
    PIDLIST_ABSOLUTE item = ILCreateFromPathW(file.c_str());
    if (item == nullptr)
        return false;
    // With no list of children given, the item itself is the one to select, and its parent folder
    // is what opens.
    const HRESULT shown = SHOpenFolderAndSelectItems(item, 0, nullptr, 0);
    ILFree(item);
    return SUCCEEDED(shown);
}

bool openOnDesktop(HWND owner, const std::wstring& file) {
    const ShellApartment apartment;
    const auto result = reinterpret_cast<INT_PTR>(
        ShellExecuteW(owner, L"open", file.c_str(), nullptr, nullptr, SW_SHOWNORMAL));
    // The system reports success as a number above 32.
    return result > 32;
}

} // namespace

// Registers the class, makes the font, then the window, then the controls. The order matters, as
// the layout is scaled by the text height that createFont() measures. If a step fails, the later
// ones that depend on it are left out.
MainWindow::MainWindow(HINSTANCE instance)
    : m_instance(instance), m_sourceDialog(FileDialog::Kind::Open, kvconv::window::sourceFilters()),
      m_targetDialog(FileDialog::Kind::Save, kvconv::window::targetFilters()) {
    WNDCLASSEXW windowClass{};
    windowClass.cbSize = sizeof windowClass;
    windowClass.lpfnWndProc = procedure;
    windowClass.hInstance = instance;
    windowClass.hIcon = LoadIconW(instance, L"MAINICON");
    windowClass.hIconSm = static_cast<HICON>(LoadImageW(instance, L"MAINICON", IMAGE_ICON,
                                                        GetSystemMetrics(SM_CXSMICON),
                                                        GetSystemMetrics(SM_CYSMICON), 0));
    windowClass.hCursor = LoadCursorW(nullptr, IDC_ARROW);
    windowClass.hbrBackground = reinterpret_cast<HBRUSH>(COLOR_BTNFACE + 1);
    windowClass.lpszClassName = kWindowClass;
    if (RegisterClassExW(&windowClass) == 0)
        return;
    createFont();
    RECT frame{0, 0, scaled(kDesignWidth), scaled(kDesignHeight)};
    // Turns the inner size into the outer one. The left and top edges become negative, so width
    // and height have to be taken as differences.
    AdjustWindowRectEx(&frame, kWindowStyle, FALSE, 0);
    const int width = frame.right - frame.left;
    const int height = frame.bottom - frame.top;
    // Centred on the screen when first shown.
    const int left = (GetSystemMetrics(SM_CXSCREEN) - width) / 2;
    const int top = (GetSystemMetrics(SM_CYSCREEN) - height) / 2;
    // The last argument hands this object to procedure(), which picks it up during creation.
    // WS_EX_ACCEPTFILES is what makes dropped files arrive as WM_DROPFILES.
    m_window = CreateWindowExW(WS_EX_ACCEPTFILES, kWindowClass, kApplicationTitle, kWindowStyle,
                               left, top, width, height, nullptr, nullptr, instance, this);
    if (m_window != nullptr)
        createControls();
}

// The controls only borrow the font, and the window keeps a pointer to this object, so the object
// has to outlive the window.
MainWindow::~MainWindow() {
    if (m_font != nullptr)
        DeleteObject(m_font);
}

// "MS Sans Serif" 8 pt where the system has it, its dialog font's face at 8 pt elsewhere,
// at the screen's density; the design values are then scaled by the text height it measures.
void MainWindow::createFont() {
    const HDC screen = GetDC(nullptr);
    LOGFONTW font{};
    // Points to pixels: at 96 pixels per inch 8 * 96 / 72 is rounded to 11, at 144 it is 16. The
    // minus sign asks for the height of the characters without the leading above them.
    font.lfHeight = -MulDiv(8, GetDeviceCaps(screen, LOGPIXELSY), 72);
    font.lfCharSet = DEFAULT_CHARSET;
    lstrcpynW(font.lfFaceName, L"MS Sans Serif", LF_FACESIZE);
    if (!fontFamilyExists(font.lfFaceName)) {
        NONCLIENTMETRICSW system{};
        system.cbSize = sizeof system;
        if (SystemParametersInfoW(SPI_GETNONCLIENTMETRICS, sizeof system, &system, 0))
            lstrcpynW(font.lfFaceName, system.lfMessageFont.lfFaceName, LF_FACESIZE);
        else if (LOGFONTW gui{}; GetObjectW(GetStockObject(DEFAULT_GUI_FONT), sizeof gui, &gui) > 0)
            lstrcpynW(font.lfFaceName, gui.lfFaceName, LF_FACESIZE);
    }
    m_font = CreateFontIndirectW(&font);
    const HGDIOBJ old = SelectObject(screen, m_font);
    TEXTMETRICW metrics{};
    // If measuring fails, the text height keeps the value it had, and scaled() never works with a
    // height of zero from here.
    if (GetTextMetricsW(screen, &metrics) && metrics.tmHeight > 0)
        m_textHeight = metrics.tmHeight;
    SelectObject(screen, old);
    ReleaseDC(nullptr, screen);
}

// With a text height of 13 the design values stay as they are; with 16, the width of 405 becomes
// 498.
int MainWindow::scaled(int designValue) const {
    return MulDiv(designValue, m_textHeight, kDesignTextHeight);
}

void MainWindow::createControls() {
    const auto make = [this](const wchar_t* kind, const std::string& text, DWORD style, int id,
                             int left, int top, int width, int height) {
        const HWND control =
            CreateWindowExW(0, kind, wideText(text).c_str(), WS_CHILD | WS_VISIBLE | style,
                            scaled(left), scaled(top), scaled(width), scaled(height), m_window,
                            reinterpret_cast<HMENU>(static_cast<INT_PTR>(id)), m_instance, nullptr);
        SendMessageW(control, WM_SETFONT, reinterpret_cast<WPARAM>(m_font), FALSE);
        return control;
    };
    // Created in the design's order, which is also the order Tab follows.
    m_sourceLabel = make(L"STATIC", kvconv::kTextSourceLabel, SS_LEFT | SS_NOPREFIX, kSourceLabelId,
                         8, 10, 33, 13);
    m_targetLabel = make(L"STATIC", kvconv::kTextTargetLabel, SS_LEFT | SS_NOPREFIX, kTargetLabelId,
                         8, 50, 20, 13);
    m_browseSourceButton = make(L"BUTTON", kvconv::kTextBrowse, WS_TABSTOP | BS_PUSHBUTTON,
                                kBrowseSourceId, 312, 8, 89, 25);
    // Flat: a plain line instead of the sunken three-dimensional border.
    const DWORD editStyle = WS_TABSTOP | WS_BORDER | ES_READONLY | ES_AUTOHSCROLL;
    m_sourceEdit = make(L"EDIT", "", editStyle, kSourceEditId, 48, 8, 257, 19);
    m_targetEdit = make(L"EDIT", "", editStyle, kTargetEditId, 48, 48, 257, 19);
    m_browseTargetButton = make(L"BUTTON", kvconv::kTextBrowse, WS_TABSTOP | BS_PUSHBUTTON,
                                kBrowseTargetId, 312, 48, 89, 25);
    // Disabled from the start, as both fields are empty; updateConvertEnabled() turns it on.
    m_convertButton = make(L"BUTTON", kvconv::kTextConvert,
                           WS_TABSTOP | BS_PUSHBUTTON | WS_DISABLED, kConvertId, 216, 80, 91, 25);
    m_quitButton =
        make(L"BUTTON", kvconv::kTextQuit, WS_TABSTOP | BS_PUSHBUTTON, kQuitId, 312, 80, 89, 25);
    // A face wider than the design's would cut a label's text short; labels grow to hold it.
    for (const HWND label : {m_sourceLabel, m_targetLabel}) {
        const std::wstring text = textOf(label);
        const HDC context = GetDC(label);
        const HGDIOBJ old = SelectObject(context, m_font);
        SIZE size{};
        GetTextExtentPoint32W(context, text.c_str(), static_cast<int>(text.size()), &size);
        SelectObject(context, old);
        ReleaseDC(label, context);
        RECT place{};
        GetWindowRect(label, &place);
        // Labels only ever grow. The zeros for the position are ignored because of SWP_NOMOVE.
        if (size.cx > place.right - place.left)
            SetWindowPos(label, nullptr, 0, 0, size.cx, place.bottom - place.top,
                         SWP_NOMOVE | SWP_NOZORDER | SWP_NOACTIVATE);
    }
    // The first activation comes before the user has focused anything, and it needs a control to
    // go to.
    m_lastFocus = m_browseSourceButton;
}

void MainWindow::show() {
    ShowWindow(m_window, SW_SHOWNORMAL);
    UpdateWindow(m_window);
    SetForegroundWindow(m_window);
    SetFocus(m_browseSourceButton);
    // Explanations collected while the window was hidden were stored without a message, so one is
    // posted now; it shows the whole list.
    if (!m_explanations.empty())
        PostMessageW(m_window, kExplainMessage, 0, 0);
}

// To be called before a message is translated and dispatched: on true it has been dealt with, keys
// such as Tab, Enter and Escape included.
bool MainWindow::handleDialogKeys(MSG& message) {
    return m_window != nullptr && IsDialogMessageW(m_window, &message);
}

LRESULT CALLBACK MainWindow::procedure(HWND window, UINT message, WPARAM wParam, LPARAM lParam) {
    // The first message that carries the object. The handle is stored here because handle()
    // already needs it while CreateWindowExW is still running.
    if (message == WM_NCCREATE) {
        auto* self =
            static_cast<MainWindow*>(reinterpret_cast<CREATESTRUCTW*>(lParam)->lpCreateParams);
        self->m_window = window;
        SetWindowLongPtrW(window, GWLP_USERDATA, reinterpret_cast<LONG_PTR>(self));
    }
    auto* self = reinterpret_cast<MainWindow*>(GetWindowLongPtrW(window, GWLP_USERDATA));
    // A few messages arrive before WM_NCCREATE, when there is no object to handle them yet.
    if (self == nullptr)
        return DefWindowProcW(window, message, wParam, lParam);
    // An error that ends a handler goes to the error box, and the window goes on.
    try {
        // An exception must not leave this function, as its caller is the system and not C++ code
        // that could catch it.
        return self->handle(message, wParam, lParam);
    } catch (...) {
        showError(window, wideText(kvconv::failureText(std::current_exception())));
        return 0;
    }
}

// Cases that return have dealt with the message; those that break, such as WM_SETCURSOR while
// idle, fall through to the system's default handling.
LRESULT MainWindow::handle(UINT message, WPARAM wParam, LPARAM lParam) {
    switch (message) {
    case WM_COMMAND:
        command(LOWORD(wParam), HIWORD(wParam));
        return 0;
    case WM_CTLCOLORSTATIC: {
        // Read-only edits keep the colour of a field, labels take the window's.
        const auto control = reinterpret_cast<HWND>(lParam);
        const bool isEdit = control == m_sourceEdit || control == m_targetEdit;
        const int colour = isEdit ? COLOR_WINDOW : COLOR_BTNFACE;
        const auto context = reinterpret_cast<HDC>(wParam);
        SetTextColor(context, GetSysColor(COLOR_WINDOWTEXT));
        SetBkColor(context, GetSysColor(colour));
        // The brush belongs to the system and must not be deleted.
        return reinterpret_cast<LRESULT>(GetSysColorBrush(colour));
    }
    case WM_ACTIVATE:
        // The keyboard goes back where it was when the window is activated again.
        if (LOWORD(wParam) == WA_INACTIVE) {
            // Only a control of this window is remembered; a null focus or one elsewhere leaves
            // the earlier choice in place.
            if (const HWND focused = GetFocus(); focused != nullptr && IsChild(m_window, focused))
                m_lastFocus = focused;
            return 0;
        }
        if (m_lastFocus != nullptr && IsWindowEnabled(m_lastFocus))
            SetFocus(m_lastFocus);
        else
            SetFocus(m_quitButton);
        return 0;
    case WM_SETCURSOR:
        // The pointer shows that the window is busy while a conversion runs.
        if (m_run != nullptr) {
            SetCursor(LoadCursorW(nullptr, IDC_APPSTARTING));
            // TRUE ends the handling here; the default would put the class's arrow back.
            return TRUE;
        }
        break;
    case WM_DROPFILES:
        drop(reinterpret_cast<HDROP>(wParam));
        return 0;
    case kExplainMessage: {
        // The list is emptied before the first box appears. A text added meanwhile is then kept
        // for its own message, and a surplus message finds nothing to show.
        std::vector<std::wstring> explanations = std::move(m_explanations);
        m_explanations.clear();
        for (const std::wstring& text : explanations)
            showError(m_window, text);
        return 0;
    }
    case kTakeTargetMessage:
        takeTarget(std::exchange(m_droppedTarget, std::wstring()));
        return 0;
    case WM_CLOSE:
        // During a conversion the close request stops it; the window closes once it has ended.
        if (m_run != nullptr) {
            // The window cannot go yet, since the loop in ConversionBeside::run() and its worker
            // still use the handle. convert() looks at this mark after the outcome has been shown.
            m_closeWhenEnded = true;
            m_run->cancel();
            return 0;
        }
        DestroyWindow(m_window);
        return 0;
    case WM_DESTROY:
        // Ends the program's message loop. If a conversion's loop receives the request instead, it
        // passes it on when it returns.
        PostQuitMessage(0);
        return 0;
    default:
        break;
    }
    return DefWindowProcW(m_window, message, wParam, lParam);
}

// Works in two stages: Enter, Escape and changes of the fields are handled at any time, button
// clicks only while no conversion runs.
void MainWindow::command(int id, int notification) {
    switch (id) {
    case IDOK: {
        // Enter presses the button that has the focus; no button is the default one.
        const HWND focused = GetFocus();
        if (focused != nullptr && IsChild(m_window, focused) && IsWindowEnabled(focused) &&
            focused != m_sourceEdit && focused != m_targetEdit)
            command(GetDlgCtrlID(focused), BN_CLICKED);
        return;
    }
    case IDCANCEL:
        if (m_run != nullptr)
            m_run->cancel();
        return;
    case kSourceEditId:
    case kTargetEditId:
        if (notification == EN_CHANGE)
            updateConvertEnabled();
        return;
    default:
        break;
    }
    // While a conversion runs the window takes no input.
    if (notification != BN_CLICKED || m_run != nullptr)
        return;
    switch (id) {
    case kBrowseSourceId:
        chooseSource();
        return;
    case kBrowseTargetId:
        chooseTarget();
        return;
    case kConvertId:
        // The enabled state stands for the rule that both fields are filled, so convert() need not
        // test them.
        if (IsWindowEnabled(m_convertButton))
            convert();
        return;
    case kQuitId:
        // Goes through WM_CLOSE so that there is a single way to close the window.
        SendMessageW(m_window, WM_CLOSE, 0, 0);
        return;
    default:
        return;
    }
}

bool MainWindow::setEditText(HWND edit, const std::wstring& text) {
    // Setting the text it already shows changes nothing and raises no change.
    if (textOf(edit) == text)
        return false;
    SetWindowTextW(edit, text.c_str());
    return true;
}

void MainWindow::chooseSource() {
    if (m_sourceDialog.run(m_window))
        setEditText(m_sourceEdit, m_sourceDialog.fileName());
}

void MainWindow::chooseTarget() {
    // Until a target is confirmed, the source's name with the target's extension, beside it.
    std::wstring proposal;
    // The field is asked rather than the dialog, and with no source the proposal stays empty.
    // FileDialog::run() ignores it once a target has been confirmed.
    if (const std::wstring source = textOf(m_sourceEdit); !source.empty())
        proposal =
            wideText(kvconv::window::proposedTarget(utf8Text(source), m_targetDialog.extension()));
    if (m_targetDialog.run(m_window, proposal))
        setEditText(m_targetEdit, m_targetDialog.fileName());
}

// Works out the state of the buttons from m_run and the two fields alone, so it can be called
// after any change to them, in any order.
void MainWindow::updateConvertEnabled() {
    // While a conversion runs every button waits for its end.
    const bool idle = m_run == nullptr;
    for (const HWND button : {m_browseSourceButton, m_browseTargetButton, m_quitButton})
        EnableWindow(button, idle);
    EnableWindow(m_convertButton, idle && GetWindowTextLengthW(m_sourceEdit) > 0 &&
                                      GetWindowTextLengthW(m_targetEdit) > 0);
}

// Runs one conversion from the texts in the fields and returns when it has ended and its boxes are
// closed. Messages are handled in between, so the other handlers can be entered while this one is
// still active.
void MainWindow::convert() {
    const std::wstring source = textOf(m_sourceEdit);
    const std::wstring target = textOf(m_targetEdit);
    // The format follows from the target's name together with the filter entry last used in the
    // target dialog.
    const kvconv::DocumentOptions options =
        kvconv::window::conversionOptions(kvconv::window::targetFormat(
            utf8Text(target), m_targetDialog.filters(), m_targetDialog.filterIndex()));
    ConversionBeside run(m_window, m_font);
    // A button that is disabled gives the keyboard away; it gets it back afterwards.
    const HWND focused = GetFocus();
    // Must be set before the buttons are updated, which read it. It points to a local object, so
    // both ways out of the run reset it to null.
    m_run = &run;
    updateConvertEnabled();
    kvconv::ConversionOutcome outcome;
    try {
        outcome = run.run(utf8Text(source), utf8Text(target), options);
    } catch (...) {
        // Puts the window back to idle first, then lets the error travel on to procedure(), which
        // shows it.
        m_run = nullptr;
        updateConvertEnabled();
        throw;
    }
    m_run = nullptr;
    updateConvertEnabled();
    if (focused != nullptr && IsWindowEnabled(focused))
        SetFocus(focused);
    else
        SetFocus(m_convertButton);
    // The window is idle again by now, so the boxes appear with the buttons back in use.
    showOutcome(outcome, options, target);
    // The mark is reset as it is read. A close request made during the conversion takes effect
    // only here, after the user has seen the outcome.
    if (std::exchange(m_closeWhenEnded, false))
        DestroyWindow(m_window);
}

void MainWindow::showOutcome(const kvconv::ConversionOutcome& outcome,
                             const kvconv::DocumentOptions& options, const std::wstring& target) {
    for (const kvconv::window::OutcomeBox& box :
         kvconv::window::outcomeBoxes(outcome, options, utf8Text(target))) {
        const std::wstring text = wideText(box.text);
        switch (box.kind) {
        case kvconv::window::OutcomeBox::Kind::Message:
            showMessage(m_window, text);
            break;
        case kvconv::window::OutcomeBox::Kind::Error:
            showError(m_window, text);
            break;
        case kvconv::window::OutcomeBox::Kind::Written: {
            // Made absolute, so that there is a folder to show or to name in the error text even
            // for a bare file name.
            const std::wstring file = fullPath(target);
            switch (showWritten(m_window, text, box.offerOpenFile, wideText(box.findings))) {
            case WrittenChoice::Close:
                break;
            case WrittenChoice::OpenFolder:
                if (!showInFolder(file))
                    showError(m_window,
                              wideText(kvconv::folderNotOpenedText(utf8Text(folderOf(file)))));
                break;
            case WrittenChoice::OpenFile:
                if (!openOnDesktop(m_window, file))
                    showError(m_window, wideText(kvconv::fileNotOpenedText(utf8Text(file))));
                break;
            }
            break;
        }
        }
    }
}

// Takes a path without asking anything; one that cannot be a source leaves field and dialog
// untouched. The dialog is told as well as the field, so that it next opens with this file.
bool MainWindow::takeSource(const std::wstring& path) {
    if (!kvconv::window::canBeSource(factsOf(path)))
        return false;
    const std::wstring full = fullPath(path);
    m_sourceDialog.takeFileName(full);
    setEditText(m_sourceEdit, full);
    return true;
}

bool MainWindow::takeTarget(const std::wstring& handedOver) {
    // A new name gets the extension the save dialog would give it.
    const std::wstring path =
        factsOf(handedOver).exists
            ? handedOver
            : wideText(kvconv::window::withFilterExtension(
                  utf8Text(handedOver), m_targetDialog.extension(), isKnownFileType));
    // Looked up again, because the completed name may belong to another file that does exist and
    // would be replaced.
    const kvconv::window::PathFacts facts = factsOf(path);
    if (!kvconv::window::canBeTarget(facts))
        return false;
    const std::wstring full = fullPath(path);
    // This path did not come through the save dialog, which asks by itself, so the question is put
    // here. A refusal keeps the earlier target.
    if (facts.exists &&
        !confirmReplace(m_window, wideText(kvconv::window::fileNameOf(utf8Text(full)))))
        return false;
    m_targetDialog.takeFileName(full);
    setEditText(m_targetEdit, full);
    return true;
}

// Only the first argument is used, as the source. A problem is not shown at once but left to
// explainLater(), as the window may still be hidden.
void MainWindow::takeArguments(const std::vector<std::wstring>& arguments) {
    if (arguments.empty())
        return;
    std::wstring path = arguments.front();
    kvconv::window::HandedOver argument;
    // A file manager may hand over an address rather than a path; the system reads a file:
    // address of this computer or of a share, and no other.
    if (kvconv::window::looksLikeAddress(utf8Text(path)) && !factsOf(path).exists) {
        std::wstring local(32768, L'\0');
        // Holds the room in characters on the way in and the length on the way out.
        DWORD size = static_cast<DWORD>(local.size());
        if (FAILED(PathCreateFromUrlW(path.c_str(), local.data(), &size, 0))) {
            argument.isLocalFile = false;
            argument.shownAddress = utf8Text(path);
            explainLater(kvconv::window::whyNotArgument(argument));
            return;
        }
        // Taken up to the first null, which drops the unused rest of the buffer.
        path = local.c_str();
    }
    argument.shownPath = utf8Text(path);
    argument.facts = factsOf(path);
    // An empty reason means that nothing speaks against the file.
    if (const std::string why = kvconv::window::whyNotArgument(argument); !why.empty())
        explainLater(why);
    else
        takeSource(path);
}

void MainWindow::explainLater(const std::string& text) {
    m_explanations.push_back(wideText(text));
    // While the window is hidden the text only waits in the list, and show() posts the message for
    // it.
    if (IsWindowVisible(m_window))
        PostMessageW(m_window, kExplainMessage, 0, 0);
}

// A file dropped on the target field becomes the target, anywhere else the source; what cannot
// be taken is explained once it has been dropped. During a conversion nothing is taken.
void MainWindow::drop(HDROP files) {
    const UINT count = DragQueryFileW(files, 0xFFFFFFFF, nullptr, 0);
    std::wstring path;
    // With several files the path stays empty, and the count alone tells whyNotDropped() what
    // happened.
    if (count == 1) {
        const UINT length = DragQueryFileW(files, 0, nullptr, 0);
        path.assign(length + 1, L'\0');
        path.resize(DragQueryFileW(files, 0, path.data(), length + 1));
    }
    POINT point{};
    // Has to be read before DragFinish, which releases the handle. The release comes before the
    // busy test, so that a drop made during a conversion is released too.
    DragQueryPoint(files, &point);
    DragFinish(files);
    if (m_run != nullptr)
        return;
    RECT targetField{};
    GetWindowRect(m_targetEdit, &targetField);
    // The drop point is relative to the window's inner area and the field's rectangle to the
    // screen, so the rectangle is converted before the two are compared. The 2 stands for its two
    // corner points.
    MapWindowPoints(nullptr, m_window, reinterpret_cast<POINT*>(&targetField), 2);
    const bool asTarget = PtInRect(&targetField, point) != FALSE;
    kvconv::window::HandedOver dropped;
    dropped.count = count;
    dropped.shownPath = utf8Text(path);
    dropped.shownFolder = utf8Text(folderOf(fullPath(path)));
    dropped.facts = factsOf(path);
    if (const std::string why = kvconv::window::whyNotDropped(dropped, asTarget); !why.empty()) {
        explainLater(why);
        return;
    }
    if (!asTarget) {
        takeSource(path);
        return;
    }
    // The question waits until the drop has ended, so that the program the file came from
    // does not wait for its answer.
    m_droppedTarget = path;
    PostMessageW(m_window, kTakeTargetMessage, 0, 0);
}
