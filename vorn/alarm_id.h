#pragma once
// The ID that names an alarm.

#include <cstddef>
#include <string_view>

#include "vorn/result.h"

namespace vorn {

/// The longest ID accepted, in characters.
inline constexpr std::size_t longest_alarm_id = 64;

/// Accepts 1 to `longest_alarm_id` ASCII letters, digits, `.`, `_` and `-`.
Status check_alarm_id(std::string_view id);

}  // namespace vorn
