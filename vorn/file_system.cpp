/*
 * Joins path texts, adding a separator only when the base is non-empty and lacks one; "/" counts
 * on Windows too.
 */
#include "vorn/file_system.h"

namespace vorn {

std::string join_path(std::string_view base, std::string_view name) {
    std::string joined(base);
    if (!joined.empty() && joined.back() != path_separator() && joined.back() != '/') {
        joined += path_separator();
    }
    joined += name;
    return joined;
}

}  // namespace vorn
