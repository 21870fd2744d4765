#pragma once
// Reading the cases file, so that tests derive the locations of its steps from its layout.

#include <string>

#include "selftest/support/source_locations.h"

namespace caserun::testing {

/// "line:column" of the call that begins with `anchor` (a function name and the start of its
/// arguments), the first one after the line that declares case `within` (empty: from the top):
/// the column of the call's opening parenthesis, where the compiler places a call.
inline std::string location_of(const std::string& within, const std::string& anchor) {
    return call_location("tests/new_alarm_intake.cpp",
                         within.empty() ? "" : "CASERUN_TEST(" + within + ")", anchor);
}

}  // namespace caserun::testing
