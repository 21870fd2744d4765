/*
 * Streams captured bytes through their view, whose length keeps embedded NULs from ending the
 * output.
 */
#include "launcher/captured_bytes.h"

#include <ostream>

namespace caserun {

std::ostream& operator<<(std::ostream& stream, const CapturedBytes& bytes) {
    return stream << bytes.view();
}

}  // namespace caserun
