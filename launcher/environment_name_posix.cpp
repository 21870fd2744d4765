#include "launcher/launch_description.h"

namespace caserun {

// POSIX variable names are byte strings: `HOME` and `home` are two variables.
bool environment_name_less(std::string_view a, std::string_view b) {
    return a < b;
}

bool environment_name_equal(std::string_view a, std::string_view b) {
    return a == b;
}

}  // namespace caserun
