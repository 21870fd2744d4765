/*
 * Hands every caller the same mutex, constructed on the first call.
 */
#include "launcher/creation_lock.h"

namespace caserun {

std::mutex& process_creation_lock() {
    static std::mutex lock;
    return lock;
}

}  // namespace caserun
