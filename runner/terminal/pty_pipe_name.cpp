/*
 * Judges a pipe by its name alone: `\msys-12ab-pty0-to-master` passes once everything up to the
 * last backslash is dropped.
 */
#include "runner/terminal/pty_pipe_name.h"

namespace caserun {

bool is_msys_pty_pipe_name(std::string_view name) {
    std::size_t backslash = name.rfind('\\');
    if (backslash != std::string_view::npos)
        name.remove_prefix(backslash + 1);
    bool known_prefix = name.starts_with("msys-") || name.starts_with("cygwin-");
    return known_prefix && name.find("-pty") != std::string_view::npos;
}

}  // namespace caserun
