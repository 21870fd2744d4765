#pragma once
// The entry the helper suites share (suite_main.cpp): each suite sets the runner's test seams in
// its own hook, then the runner runs the suite's generated table like any suite's.

namespace caserun::testing {

/// Defined once by each helper suite; called first thing in `main`, before the runner starts.
void set_suite_seams();

}  // namespace caserun::testing
