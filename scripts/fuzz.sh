#!/usr/bin/env bash
# Fuzzes the format layer for about a minute: builds the libFuzzer targets with clang (build-fuzz) and runs them
# side by side, each for the whole time, and fails on any finding: a crash, a sanitizer report, a broken invariant,
# an input slower than the timeout or one that needs more memory than the limit.
#   fuzz_reader  Open on the input as the file, seeded with tests/fixtures and files made by the tests' SPC builder.
#   fuzz_chunk   Open on files of several MiB that a few input bytes stand for (fuzz/ChunkPlan.h): the reading on
#                past Open's first read and the reader's bounds on the chunk.
#   fuzz_save    Open, Save and Open of the saved file, on the same kind of files: the writers and the copy of the
#                bytes kept after the chunk.
# A finding of fuzz_reader is copied into tests/fixtures/fuzz-regressions/, which core_tests replays through the
# reader; one of the others into fuzz/regressions/<target>/, which this script runs through its target first.
#
#   scripts/fuzz.sh [seconds]      (default 60)
set -euo pipefail

root=$(cd "$(dirname "$0")/.." && pwd)
build=$root/build-fuzz
seconds=${1:-60}
targets=(fuzz_reader fuzz_chunk fuzz_save)

CC=clang CXX=clang++ cmake -S "$root" -B "$build" -G Ninja -DQUENLET_FUZZ_ONLY=ON -DCMAKE_BUILD_TYPE=RelWithDebInfo >/dev/null
cmake --build "$build" --target "${targets[@]}" make_seeds

work=$(mktemp -d "${TMPDIR:-/tmp}/quenlet-fuzz.XXXXXX")
trap 'rm -rf "$work"' EXIT
mkdir -p "$work/files" "$work/plans"
find "$root/tests/fixtures" -type f ! -name '*.md' -exec cp {} "$work/files/" \;
"$build/bin/make_seeds" "$work/files" "$work/plans"

# Runs one target in the background: its corpus, its seeds (and stored findings), its log and its exit status.
run() {
  local target=$1 seeds=$2
  shift 2
  local stored=()
  [ -d "$root/fuzz/regressions/$target" ] && stored=("$root/fuzz/regressions/$target")
  mkdir -p "$work/$target/corpus" "$work/$target/findings"
  (
    status=0
    ASAN_OPTIONS=detect_leaks=1:abort_on_error=1:quarantine_size_mb=64 \
      UBSAN_OPTIONS=halt_on_error=1:print_stacktrace=1 \
      "$build/bin/$target" -max_total_time="$seconds" -rss_limit_mb=1024 -malloc_limit_mb=32 \
      -artifact_prefix="$work/$target/findings/" -print_final_stats=1 "$@" \
      "$work/$target/corpus" "$seeds" "${stored[@]}" >"$work/$target/log" 2>&1 || status=$?
    echo "$status" >"$work/$target/status"
  ) &
}

# fuzz_reader: a whole file with its chunk is some 66 KB; leave room for the fuzzer to grow the chunk past the
# reader's bound on the number of items (4,096 items of 4 bytes end at 82,440 bytes). The reader never needs more
# than a small multiple of the file: one allocation above 32 MB, or 1 GB in all, is a finding, and so is an input
# that takes a second (a healthy one takes a few milliseconds under the sanitizers).
run fuzz_reader "$work/files" -timeout=1 -max_len=90000
# fuzz_chunk, fuzz_save: a few KB of input stand for files of up to some 5.5 MB. The largest, a chunk read up to the
# 4 MiB bound, takes some 0.4 s under the sanitizers and the fuzzer's instrumentation (some 45 ms without them), so
# two seconds is slow.
run fuzz_chunk "$work/plans" -timeout=2 -max_len=4096
run fuzz_save "$work/plans" -timeout=2 -max_len=4096
wait

failed=0
found=0
for target in "${targets[@]}"; do
  status=$(cat "$work/$target/status")
  if [ "$status" -ne 0 ]; then
    echo "== $target failed (exit $status); the end of its log:" >&2
    tail -n 60 "$work/$target/log" >&2
    failed=1
  else
    echo "== $target: $(grep -E '^Done [0-9]+ runs' "$work/$target/log" || echo 'no summary'); \
$(grep -E '^stat::peak_rss_mb' "$work/$target/log" || true)"
  fi
  if [ "$target" = fuzz_reader ]; then kept=tests/fixtures/fuzz-regressions; else kept=fuzz/regressions/$target; fi
  for finding in "$work/$target/findings"/*; do
    [ -e "$finding" ] || continue
    mkdir -p "$root/$kept"
    cp "$finding" "$root/$kept/$(basename "$finding")"
    echo "finding of $target kept as $kept/$(basename "$finding")"
    found=$((found + 1))
  done
done

if [ "$failed" -ne 0 ] || [ "$found" -ne 0 ]; then
  echo "fuzz: FAILED ($found finding(s))" >&2
  exit 1
fi
echo "fuzz: no finding in ${seconds}s"
