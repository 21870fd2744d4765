#include "runner/this_process.h"

#include <cstdio>
#include <cstdlib>

#include "base/process_tree.h"
#include "runner/thread_name.h"

namespace caserun {

int platform_start(int argc, char** argv, void (*entry)()) {
    prepare_this_process(argc, argv);
    set_current_thread_name("main");
    entry();
    end_process_tree();
    return 0;
}

void exit_process(int status) {
    // The runner writes unbuffered; this is for anything a case left in the C streams.
    std::fflush(nullptr);
    end_process_tree();
    std::_Exit(status);
}

}  // namespace caserun
