// The suite's process on Windows: binary standard streams, and the arguments taken from the
// UTF-16 command line rather than from the code-page `argv`.

#include <fcntl.h>
#include <io.h>

#include <bit>
#include <csignal>
#include <cstdint>
#include <cstdio>
#include <cstdlib>
#include <optional>
#include <string>
#include <utility>

#include "base/executable_path.h"
#include "base/process_tree.h"
#include "base/utf16.h"
#include "base/win32_headers.h"
#include "runner/this_process.h"

namespace caserun {

void prepare_this_process(int, char**) {
    // A crashing suite or tool must end with its status, never wait at a dialog on a CI
    // machine; started tools inherit the mode.
    SetErrorMode(SEM_FAILCRITICALERRORS | SEM_NOGPFAULTERRORBOX | SEM_NOOPENFILEERRORBOX);
    // The report writes UTF-8 with line feeds alone; the C streams must not translate them.
    _setmode(_fileno(stdin), _O_BINARY);
    _setmode(_fileno(stdout), _O_BINARY);
    _setmode(_fileno(stderr), _O_BINARY);
    keep_process_tree();
}

// Our own splitter gives what `CommandLineToArgvW` gives without importing SHELL32, whose
// dependencies cost every start tens of milliseconds. Like it, an empty command line gives the
// executable's path alone. Unpaired surrogates survive as WTF-8, so that the command-line parser
// can refuse them.
std::vector<std::string> process_arguments() {
    std::vector<std::wstring> wide = split_command_line(GetCommandLineW());
    if (wide.empty()) {
        std::optional<std::string> path = own_executable_path();
        return path ? std::vector<std::string>{std::move(*path)} : std::vector<std::string>{};
    }
    std::vector<std::string> arguments;
    arguments.reserve(wide.size());
    for (const std::wstring& argument : wide)
        arguments.push_back(wide_to_utf8(argument));
    return arguments;
}

// The process affinity mask counts the processors this process may use, not all of them.
std::size_t available_processors() {
    DWORD_PTR process_mask = 0;
    DWORD_PTR system_mask = 0;
    if (GetProcessAffinityMask(GetCurrentProcess(), &process_mask, &system_mask) &&
        process_mask != 0) {
        return static_cast<std::size_t>(std::popcount(static_cast<std::uint64_t>(process_mask)));
    }
    SYSTEM_INFO info;
    GetSystemInfo(&info);
    return info.dwNumberOfProcessors > 0 ? info.dwNumberOfProcessors : 1;
}

// `abort` may print a message box or a line of its own on some C runtimes; raising the signal
// ends the process with the same status (3) and writes nothing.
void exit_process_abnormally() {
    std::raise(SIGABRT);
    std::_Exit(3);
}

}  // namespace caserun
