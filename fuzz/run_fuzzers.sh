#!/usr/bin/env bash
# Builds the libFuzzer targets with clang under AddressSanitizer and UndefinedBehaviorSanitizer
# and runs each for a bounded time, starting from its committed corpus. Exits non-zero when a
# target crashes, leaks, times out or breaks an invariant; the input that did it is kept in
# the work folder's artifacts/ and named on the last lines of the output.
#
#   fuzz/run_fuzzers.sh [--seconds N] [--jobs N] [--build DIR] [--only TARGET] [--merge]
#
#   --seconds N   time per target (default 60)
#   --jobs N      build jobs (default: the number of processors)
#   --build DIR   clang build folder (default build/fuzz-clang under the project root)
#   --only NAME   run just this target (command_line, terminfo_file, ...); may be repeated
#   --merge       afterwards, add the new inputs that grow coverage to fuzz/corpus/ (minimised)
set -euo pipefail

root=$(cd "$(dirname "$0")/.." && pwd)
seconds=60
jobs=$(nproc 2>/dev/null || echo 2)
build="$root/build/fuzz-clang"
merge=0
only=()

while [ $# -gt 0 ]; do
  case "$1" in
    --seconds) seconds=$2; shift 2 ;;
    --jobs) jobs=$2; shift 2 ;;
    --build) build=$2; shift 2 ;;
    --only) only+=("$2"); shift 2 ;;
    --merge) merge=1; shift ;;
    -h|--help) sed -n '2,15p' "$0"; exit 0 ;;
    *) echo "unknown argument: $1" >&2; exit 2 ;;
  esac
done

targets=(command_line terminfo_file terminfo_expand utf8 json_text xml_text windows_command_line)
if [ ${#only[@]} -gt 0 ]; then targets=("${only[@]}"); fi

compiler=${CXX:-clang++}
generator=()
if command -v ninja >/dev/null 2>&1; then generator=(-G Ninja); fi
if [ ! -f "$build/CMakeCache.txt" ]; then
  cmake -S "$root/fuzz" -B "$build" "${generator[@]}" -DCMAKE_CXX_COMPILER="$compiler" >/dev/null
fi
cmake --build "$build" -j "$jobs" >/dev/null

work="$build/runs"
mkdir -p "$work/artifacts"
export ASAN_OPTIONS="detect_leaks=1:abort_on_error=0:allocator_may_return_null=1:quarantine_size_mb=64"
export UBSAN_OPTIONS="print_stacktrace=1:halt_on_error=1"

failed=()
for target in "${targets[@]}"; do
  binary="$build/${target}_fuzzer"
  corpus="$root/fuzz/corpus/$target"
  if [ ! -x "$binary" ] || [ ! -d "$corpus" ]; then
    echo "no such target: $target" >&2
    exit 2
  fi
  # New inputs go to a scratch folder; the committed corpus is only read.
  found="$work/new/$target"
  mkdir -p "$found"
  log="$work/$target.log"
  echo "== $target: ${seconds}s"
  status=0
  "$binary" "$found" "$corpus" \
    -max_total_time="$seconds" -rss_limit_mb=512 -malloc_limit_mb=256 -timeout=10 \
    -max_len=65536 -print_final_stats=1 -artifact_prefix="$work/artifacts/$target-" \
    >"$log" 2>&1 || status=$?
  grep -E '^#[0-9]+[[:space:]]+DONE|stat::number_of_executed_units|stat::peak_rss_mb' "$log" || true
  if [ "$status" -ne 0 ]; then
    echo "!! $target failed (status $status); log: $log"
    grep -E 'invariant broken|ERROR:|SUMMARY:|Test unit written' "$log" | head -n 8 || true
    failed+=("$target")
    continue
  fi
  if [ "$merge" -eq 1 ]; then
    "$binary" -merge=1 -max_len=65536 -rss_limit_mb=512 -malloc_limit_mb=256 \
      "$corpus" "$found" >>"$log" 2>&1
  fi
done

if [ ${#failed[@]} -gt 0 ]; then
  echo "fuzzing found problems in: ${failed[*]}"
  exit 1
fi
echo "all targets ran ${seconds}s without a finding"
