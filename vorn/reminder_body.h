#pragma once
// The reminder body of a new alarm, whichever way it arrived: what it may hold, and the shape a
// positional body has after an MSYS shell rewrote it.
//
// Such a shell turns every argument that starts with "/" into a Windows path by gluing its own
// installation folder in front: "/gsd-plan-phase 19" becomes
// "C:/Program Files/Git/gsd-plan-phase 19". The tool refuses a body of that shape instead of
// storing a path the user never wrote. Only bodies that run through a known installation are
// refused; an ordinary Windows path such as "C:/Users/me/notes.txt" is a fine reminder.

#include <cstddef>
#include <optional>
#include <string>
#include <string_view>

#include "vorn/result.h"

namespace vorn {

/// The largest body accepted, counted in bytes as it arrives (64 KiB).
inline constexpr std::size_t largest_reminder_body = 65536;

/// The body to store: `raw` without its trailing line ends (`\n`, `\r\n`). Refused when `raw`
/// is larger than `largest_reminder_body`, is not valid UTF-8, or holds nothing but line ends.
Result<std::string> accept_reminder_body(std::string raw);

/// What the shell did to a mangled body.
struct MsysMangling {
    /// The installation folder glued in front, as it appears in the body (`C:/msys64`).
    std::string installation_folder;
    /// The argument the user most likely typed, starting with "/".
    std::string typed_argument;
};

/// The mangling `body` shows, if any. A mangled body is a drive letter, ":/" and then either
/// `Program Files/Git/`, `Program Files (x86)/Git/`, `msys64/`, `msys32/` or `msys2/`, or any
/// folders followed by `usr/bin/`. Letter case is ignored; backslashes never match, because
/// the shell writes forward slashes only.
std::optional<MsysMangling> find_msys_mangling(std::string_view body);

}  // namespace vorn
