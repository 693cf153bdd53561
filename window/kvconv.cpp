// Start-up of kvconv: one window, no command-line arguments, exit code 0.
#include "Application.h"
#include "MainForm.h"
#include "Prompts.h"

int main(int argc, char* argv[]) {
    TBoxPrompts Prompts;
    TApplication Application(argc, argv, Prompts);
    TMainForm MainForm(Prompts);
    MainForm.show();
    // Without a window manager nobody else would hand the window the focus.
    MainForm.activateWindow();
    Application.exec();
    return 0;
}
