#include "runner/thread_name.h"

#include <optional>

namespace caserun {
namespace {

thread_local std::optional<std::string> thread_name;

}  // namespace

void set_current_thread_name(std::string name) {
    thread_name = std::move(name);
}

std::string_view current_thread_name() {
    if (!thread_name)
        return "<unnamed>";
    return *thread_name;
}

}  // namespace caserun
