#pragma once
// The system's own text for a Windows error code.

#include <string>

#include "vorn/result.h"

namespace vorn {

/// The system message for `code` as UTF-8, without the trailing line end; falls back to
/// "Windows error N" when the system has no text for it.
std::string windows_error_text(unsigned long code);

/// A `Failure` holding the text of the calling thread's last error.
Failure last_windows_error();

}  // namespace vorn
