#pragma once
// The WHEN argument of `new-alarm`: a delay such as `+90m`, or a UTC time such as
// `2026-12-20T10:00:00Z`.

#include <string_view>

#include "vorn/result.h"
#include "vorn/utc_time.h"

namespace vorn {

/// The due time that `when` names, seen at the time `now`. A delay is `+`, a decimal number
/// and one unit (`s`, `m`, `h`, `d`); a time is `YYYY-MM-DDTHH:MM:SSZ` (`t` and `z` may be lower
/// case) naming a real calendar second. Refused: any other shape, a time before `now`, and
/// anything after `latest_time`.
Result<UnixSeconds> parse_due_time(std::string_view when, UnixSeconds now);

}  // namespace vorn
