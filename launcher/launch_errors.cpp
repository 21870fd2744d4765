/*
 * Pairs each refusal's error kind with its constant text, so callers share one wording.
 */
#include "launcher/launch_errors.h"

namespace caserun {

PlatformError no_file_name_error() {
    return PlatformError::fixed(ErrorKind::InvalidInput, "program path has no file name");
}

PlatformError program_not_found_error() {
    return PlatformError::fixed(ErrorKind::NotFound, "program not found");
}

}  // namespace caserun
