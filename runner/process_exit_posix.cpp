/*
 * Ends the process through SIGABRT, without running static destructors or `atexit` handlers.
 */
#include <cstdlib>

#include "runner/process_exit.h"

namespace caserun {

void exit_process_abnormally() {
    std::abort();
}

}  // namespace caserun
