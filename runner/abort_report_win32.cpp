#include <algorithm>

#include "runner/abort_report.h"

namespace caserun {

// The build names sources with forward slashes; reports on Windows show the native separator.
std::string source_path_text(std::string_view file_name) {
    std::string path(file_name);
    std::replace(path.begin(), path.end(), '/', '\\');
    return path;
}

}  // namespace caserun
