#pragma once
// The reminder body of a new alarm, whichever way it arrived.

#include <cstddef>
#include <string>

#include "vorn/result.h"

namespace vorn {

/// The largest body accepted, counted in bytes as it arrives (64 KiB).
inline constexpr std::size_t largest_reminder_body = 65536;

/// The body to store: `raw` without its trailing line ends (`\n`, `\r\n`). Refused when `raw`
/// is larger than `largest_reminder_body`, is not valid UTF-8, or holds nothing but line ends.
Result<std::string> accept_reminder_body(std::string raw);

}  // namespace vorn
