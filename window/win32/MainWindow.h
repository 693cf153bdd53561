// The program's one window on the system's own controls: a source path, a target path and the
// command that converts the one into the other, laid out as the form was designed.
#pragma once

#include "win32/FileDialogs.h"

#include "kvconv/Conversion.h"

#include <windows.h>

#include <shellapi.h>

#include <string>
#include <vector>

class ConversionBeside;

class MainWindow {
public:
    explicit MainWindow(HINSTANCE instance);
    ~MainWindow();
    MainWindow(const MainWindow&) = delete;
    MainWindow& operator=(const MainWindow&) = delete;

    // False when the system would not make the window.
    bool created() const { return m_window != nullptr; }
    // Centred on the screen, the focus on the first button.
    void show();
    // The program's arguments after its name: a path or a file: address becomes the source; one
    // that cannot be is explained in the error box once the window stands.
    void takeArguments(const std::vector<std::wstring>& arguments);
    // Tab, Enter and Escape as in a dialog; true when the message was handled so.
    bool handleDialogKeys(MSG& message);

private:
    static LRESULT CALLBACK procedure(HWND window, UINT message, WPARAM wParam, LPARAM lParam);
    LRESULT handle(UINT message, WPARAM wParam, LPARAM lParam);
    void createFont();
    void createControls();
    void command(int id, int notification);
    void chooseSource();
    void chooseTarget();
    void convert();
    void showOutcome(const kvconv::ConversionOutcome& outcome,
                     const kvconv::DocumentOptions& options, const std::wstring& target);
    void updateConvertEnabled();
    bool takeSource(const std::wstring& path);
    bool takeTarget(const std::wstring& path);
    void drop(HDROP files);
    void explainLater(const std::string& text);
    bool setEditText(HWND edit, const std::wstring& text);
    int scaled(int designValue) const;

    HINSTANCE m_instance;
    HWND m_window = nullptr;
    HFONT m_font = nullptr;
    int m_textHeight = 13;
    HWND m_sourceLabel = nullptr;
    HWND m_targetLabel = nullptr;
    HWND m_browseSourceButton = nullptr;
    HWND m_sourceEdit = nullptr;
    HWND m_targetEdit = nullptr;
    HWND m_browseTargetButton = nullptr;
    HWND m_convertButton = nullptr;
    HWND m_quitButton = nullptr;
    // The control that had the keyboard when the window was last deactivated.
    HWND m_lastFocus = nullptr;
    FileDialog m_sourceDialog;
    FileDialog m_targetDialog;
    // The conversion under way, if any.
    ConversionBeside* m_run = nullptr;
    bool m_closeWhenEnded = false;
    // What waits until the message at hand has been handled: explanations, a dropped target.
    std::vector<std::wstring> m_explanations;
    std::wstring m_droppedTarget;
};
