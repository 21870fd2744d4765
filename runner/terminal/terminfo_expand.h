#pragma once
// Expansion of parameterised capability strings: the `%` stack language of compiled
// terminal-capability descriptions.

#include <array>
#include <cstdint>
#include <span>
#include <string>
#include <string_view>
#include <variant>

#include "base/platform_error.h"

namespace caserun {

/// A parameter or stack value: a number or a text.
using TerminfoValue = std::variant<std::int32_t, std::string>;

/// The variables `A` to `Z`, which keep their values from one expansion to the next. They
/// belong to one terminal; the variables `a` to `z` start at 0 in every expansion.
struct TerminfoStaticVariables {
    std::array<TerminfoValue, 26> values{};
};

/// The most bytes one expansion may produce; longer results are refused.
inline constexpr std::size_t terminfo_expansion_limit = 64 * 1024;

/// Expands `capability` with up to nine parameters (those not given are 0). A malformed
/// string, a value of the wrong type, a stack overflow or underflow and a result longer than
/// `terminfo_expansion_limit` are InvalidData errors.
PlatformResult<std::string> expand_terminfo(std::string_view capability,
                                            std::span<const TerminfoValue> parameters,
                                            TerminfoStaticVariables& statics);

}  // namespace caserun
