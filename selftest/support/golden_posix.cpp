// The POSIX half of golden.h; holds no tests.

#include "selftest/support/golden.h"

namespace caserun::testing {

std::string_view golden_platform_tag() {
    return "posix";
}

char source_separator() {
    return '/';
}

}  // namespace caserun::testing
