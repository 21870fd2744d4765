#include <csignal>
#include <cstdlib>

#include "runner/process_exit.h"

namespace caserun {

// `abort` may print a message box or a line of its own on some C runtimes; raising the signal
// ends the process with the same status (3) and writes nothing.
void exit_process_abnormally() {
    std::raise(SIGABRT);
    std::_Exit(3);
}

}  // namespace caserun
