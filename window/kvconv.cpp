// Start-up of kvconv: one window, a source path as its only argument, exit code 0.
#include "Application.h"
#include "MainForm.h"
#include "Prompts.h"

int main(int argc, char* argv[]) {
    BoxPrompts prompts;
    Application application(argc, argv, prompts);
    MainForm mainForm(prompts);
    mainForm.takeCommandLine(argc, argv);
    mainForm.show();
    // Without a window manager nobody else would hand the window the focus.
    mainForm.activateWindow();
    application.exec();
    return 0;
}
