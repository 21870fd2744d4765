/*
 * Copies the platform's steps once, on first use; later replacements persist for all callers.
 */
#include "launcher/launch_seams.h"

namespace caserun {

LaunchSeams& launch_seams() {
    static LaunchSeams seams = platform_launch_seams();
    return seams;
}

}  // namespace caserun
