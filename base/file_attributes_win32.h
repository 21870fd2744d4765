#pragma once
// The attributes of an opened file, asked in the cheapest way the system offers.

#include <optional>

#include "base/win32_headers.h"

namespace caserun {

/// The attributes of the file `file` was opened on (`FILE_ATTRIBUTE_*`), or nothing when the
/// system does not tell them.
///
/// `GetFileInformationByHandle` gives the same attributes, but it also asks the volume for its
/// serial number; under Wine that is a call into the mount manager's service process, 0.3 ms
/// each on a loaded machine, where this is one `fstat`.
std::optional<DWORD> attributes_of(HANDLE file);

}  // namespace caserun
