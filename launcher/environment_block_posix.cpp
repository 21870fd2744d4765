#include "launcher/environment_block_posix.h"

#include "launcher/launch_errors.h"

namespace caserun {

PlatformResult<std::vector<std::string>> environment_strings(
    const EnvironmentOverrides& variables) {
    std::vector<std::string> strings;
    strings.reserve(variables.entries().size());
    for (const auto& [name, value] : variables.entries()) {
        if (name.find('\0') != std::string::npos || value.find('\0') != std::string::npos) {
            return err(nul_byte_error());
        }
        strings.push_back(name + "=" + value);
    }
    return strings;
}

}  // namespace caserun
