// Start-up on Windows: binary standard streams, and the arguments taken from the UTF-16
// command line rather than from the code-page `argv`.

#include <fcntl.h>
#include <io.h>

#include <cstdio>

#include "base/utf16.h"
#include "base/win32_headers.h"
#include "runner/runner_main.h"
#include "runner/thread_name.h"

#include <shellapi.h>

namespace caserun {

int platform_start(int, char**, void (*entry)()) {
    // The report writes UTF-8 with line feeds alone; the C streams must not translate them.
    _setmode(_fileno(stdin), _O_BINARY);
    _setmode(_fileno(stdout), _O_BINARY);
    _setmode(_fileno(stderr), _O_BINARY);
    set_current_thread_name("main");
    entry();
    return 0;
}

// Unpaired surrogates survive as WTF-8, so that the command-line parser can refuse them.
std::vector<std::string> process_arguments() {
    std::vector<std::string> arguments;
    int count = 0;
    LPWSTR* wide = CommandLineToArgvW(GetCommandLineW(), &count);
    if (wide == nullptr)
        return arguments;
    for (int i = 0; i < count; ++i)
        arguments.push_back(wide_to_utf8(wide[i]));
    LocalFree(wide);
    return arguments;
}

}  // namespace caserun
