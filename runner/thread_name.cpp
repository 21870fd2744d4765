#include "runner/thread_name.h"

namespace caserun {
namespace {

// A view, not a string: a thread-local object with a destructor is unsafe on the Windows
// toolchain (see thread_slot.h).
thread_local std::string_view thread_name;

}  // namespace

void set_current_thread_name(std::string_view name) {
    thread_name = name;
}

std::string_view current_thread_name() {
    if (thread_name.empty())
        return "<unnamed>";
    return thread_name;
}

}  // namespace caserun
