/*
 * Gives report tests three constant case descriptors and an array of pointers to them. The
 * descriptors are inline constexpr objects with one address each in the whole program, so the
 * array refers to the same three from whichever source includes it. The array runs in name order
 * and not in source order: the lines go 67, 98, 42.
 */
#pragma once
// Descriptors shaped like the suite's three cases, for report tests that need the real names,
// spans and the Windows form of the source path.

#include "runner/case_descriptor.h"

namespace caserun::testing {

inline constexpr CaseDescriptor message_file_case{"message_file_body_accepted",
                                                  false,
                                                  std::nullopt,
                                                  "tests\\new_alarm_intake.cpp",
                                                  67,
                                                  4,
                                                  67,
                                                  30,
                                                  ShouldPanic::none,
                                                  CaseKind::integration,
                                                  nullptr};
// Here the name has 32 characters, so the span ends at column 4 + 32 = 36.
inline constexpr CaseDescriptor positional_case{"positional_mangled_body_rejected",
                                                false,
                                                std::nullopt,
                                                "tests\\new_alarm_intake.cpp",
                                                98,
                                                4,
                                                98,
                                                36,
                                                ShouldPanic::none,
                                                CaseKind::integration,
                                                nullptr};
// The name's 19 characters give the end column 4 + 19 = 23.
inline constexpr CaseDescriptor stdin_case{"stdin_body_accepted",
                                           false,
                                           std::nullopt,
                                           "tests\\new_alarm_intake.cpp",
                                           42,
                                           4,
                                           42,
                                           23,
                                           ShouldPanic::none,
                                           CaseKind::integration,
                                           nullptr};

/// The three, in table order.
inline constexpr const CaseDescriptor* suite_cases[] = {&message_file_case, &positional_case,
                                                        &stdin_case};

}  // namespace caserun::testing
