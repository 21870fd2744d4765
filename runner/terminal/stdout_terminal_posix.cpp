/*
 * Asks `isatty` about standard output; an error counts as no.
 */
#include <unistd.h>

#include "runner/terminal/writer.h"

namespace caserun {

bool stdout_is_terminal() {
    return ::isatty(STDOUT_FILENO) == 1;
}

}  // namespace caserun
