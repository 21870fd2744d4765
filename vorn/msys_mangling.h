#pragma once
// Recognises a positional body that an MSYS shell rewrote before the tool saw it.
//
// Such a shell turns every argument that starts with "/" into a Windows path by gluing its own
// installation folder in front: "/gsd-plan-phase 19" becomes
// "C:/Program Files/Git/gsd-plan-phase 19". The tool refuses a body of that shape instead of
// storing a path the user never wrote. Only bodies that run through a known installation are
// refused; an ordinary Windows path such as "C:/Users/me/notes.txt" is a fine reminder.

#include <optional>
#include <string>
#include <string_view>

namespace vorn {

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
