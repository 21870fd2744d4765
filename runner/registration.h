#pragma once
// The forms that declare cases in a cases file. A build step reads the file, finds each form at
// the start of a line and registers the case with the name's position in the file.

/// A plain case: a function without arguments that passes by returning.
#define CASERUN_TEST(name) static void name()
/// A case that is not run unless ignored cases are asked for.
#define CASERUN_TEST_IGNORED(name, reason) static void name()
/// A case that passes only when its body aborts; the optional text must be in the message.
#define CASERUN_TEST_SHOULD_PANIC(name, ...) static void name()

namespace caserun {
/// The timing handle a benchmark receives.
class Bencher;
}  // namespace caserun

/// A benchmark: a function taking the benchmark timing handle. The build step registers no
/// benchmarks, so the test table never holds one.
#define CASERUN_BENCH(name, bencher) static void name(caserun::Bencher& bencher)
