#pragma once
// The names that abort reports give threads: the case name on a case thread, "main" on the
// main thread, "<unnamed>" elsewhere.

#include <string_view>

namespace caserun {

/// Names the calling thread for abort reports (the operating-system name is set elsewhere).
/// The text must stay valid for as long as the thread may report; an empty name clears it.
void set_current_thread_name(std::string_view name);

/// The calling thread's name, or "<unnamed>" when it has none.
std::string_view current_thread_name();

}  // namespace caserun
