/*
 * Builds one InvalidInput error from constant text, consulting no system error code.
 */
#include "base/nul_byte_error.h"

namespace caserun {

PlatformError nul_byte_error() {
    return PlatformError::fixed(ErrorKind::InvalidInput, "nul byte found in provided data");
}

}  // namespace caserun
