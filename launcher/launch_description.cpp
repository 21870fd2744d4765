/*
 * Fills in a launch description piece by piece; each function changes the caller's own object and
 * returns a reference to it, never a copy.
 */
#include "launcher/launch_description.h"

#include <utility>

namespace caserun {

LaunchDescription& add_arg(LaunchDescription& description, std::string text) {
    description.arguments.push_back(std::move(text));
    return description;
}

LaunchDescription& add_args(LaunchDescription& description,
                            std::initializer_list<std::string_view> texts) {
    for (std::string_view text : texts)
        description.arguments.emplace_back(text);
    return description;
}

LaunchDescription& set_env(LaunchDescription& description, std::string name, std::string value) {
    description.environment.set(std::move(name), std::move(value));
    return description;
}

LaunchDescription& set_stdin(LaunchDescription& description, std::string_view bytes) {
    // Empty `bytes` still give the optional a value, so an empty standard input stays distinct
    // from one never set.
    description.standard_input.emplace(bytes);
    return description;
}

}  // namespace caserun
