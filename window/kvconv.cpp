// Start-up of kvconv: one window, a source path as its only argument, exit code 0.
#include "Application.h"
#include "MainForm.h"
#include "Prompts.h"
#include "texts/WindowTexts.h"

#include <cstdio>
#include <cstring>

namespace {

// --help and --version are answered on standard output before any window exists, so that they
// work without a display as any program's do, also after Qt's own options.
bool answeredWithoutWindow(int argc, char** argv) {
    for (int index = 1; index < argc; ++index) {
        const char* const argument = argv[index];
        if (std::strcmp(argument, "--help") == 0 || std::strcmp(argument, "-h") == 0) {
            std::fputs(kvconv::kTextWindowUsage, stdout);
            return true;
        }
        if (std::strcmp(argument, "--version") == 0 || std::strcmp(argument, "-V") == 0) {
            std::puts("kvconv " KVCONV_VERSION);
            return true;
        }
    }
    return false;
}

} // namespace

int main(int argc, char* argv[]) {
    if (answeredWithoutWindow(argc, argv))
        return std::fflush(stdout) == 0 && std::ferror(stdout) == 0 ? 0 : 1;
    BoxPrompts prompts;
    Application application(argc, argv, prompts);
    MainForm mainForm(prompts);
    prompts.setWindow(&mainForm);
    mainForm.takeCommandLine(argc, argv);
    mainForm.show();
    // Without a window manager nobody else would hand the window the focus.
    mainForm.activateWindow();
    application.exec();
    return 0;
}
