/*
 * Leaves source paths in reports as given, forward slashes being native here.
 */
#include "runner/abort_report.h"

namespace caserun {

std::string source_path_text(std::string_view file_name) {
    return std::string(file_name);
}

}  // namespace caserun
