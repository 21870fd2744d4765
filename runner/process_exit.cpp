#include "runner/process_exit.h"

#include <cstdio>
#include <cstdlib>

namespace caserun {

void exit_process(int status) {
    // The runner writes unbuffered; this is for anything a case left in the C streams.
    std::fflush(nullptr);
    std::_Exit(status);
}

}  // namespace caserun
