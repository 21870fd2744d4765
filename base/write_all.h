#pragma once
// The loop that hands a whole buffer to a platform write call, one piece at a time.

#include <cstddef>
#include <functional>
#include <string_view>

#include "base/platform_error.h"

namespace caserun {

/// One write call: how many leading bytes of its argument it took, or its error.
using WriteSome = std::function<PlatformResult<std::size_t>(std::string_view bytes)>;

/// Passes `bytes` to `write_some` until all are taken. A failure of kind `Interrupted` is
/// retried; a call that takes no byte fails with `WriteZero` "failed to write whole buffer";
/// any other failure is returned as it is.
PlatformResult<void> write_whole_buffer(std::string_view bytes, const WriteSome& write_some);

}  // namespace caserun
