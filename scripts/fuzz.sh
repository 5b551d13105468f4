#!/usr/bin/env bash
# Builds the libFuzzer targets with clang and runs each one for a bounded time
# (FUZZ_SECONDS, default 60), all at once, from its committed seed corpus.
# Fails when any target crashes, leaks, hangs or breaks a property; the input
# is left in build-fuzz/fuzz-artifacts/<target>/ to be fixed and then copied
# into tests/fuzz/corpus/<target>/ as a regression case.
set -euo pipefail
root=$(cd "$(dirname "${BASH_SOURCE[0]}")/.." && pwd)
bash "$root/scripts/deps.sh"

BUILD_DIR=${FUZZ_BUILD_DIR:-$root/build-fuzz}
seconds=${FUZZ_SECONDS:-60}
started=$(date +%s)

CC=clang CXX=clang++ cmake -S "$root" -B "$BUILD_DIR" -DCMAKE_BUILD_TYPE=RelWithDebInfo \
  -DVKPANE_FUZZ=ON -DVKPANE_BENCHMARKS=OFF >/dev/null
cmake --build "$BUILD_DIR" -j"$(nproc)" --target fuzz

corpus_root=$root/tests/fuzz/corpus
work_root=$BUILD_DIR/fuzz-work
artifact_root=$BUILD_DIR/fuzz-artifacts
targets=()
for t in "$BUILD_DIR"/tests/fuzz/fuzz_*; do
  [ -x "$t" ] && [ -f "$t" ] && targets+=("$(basename "$t")")
done
[ ${#targets[@]} -gt 0 ] || { echo "no fuzz targets were built" >&2; exit 1; }

# The tokens that help a target past its input's structure.
dict_of() {
  case $1 in
    fuzz_path_json|fuzz_dirlist_options_json) echo json ;;
    fuzz_path_parse|fuzz_path_edit) echo path ;;
    fuzz_enum_readers|fuzz_range_readers|fuzz_string_numbers) echo text ;;
  esac
}

# New inputs go to a work folder, so the committed corpus only changes by hand.
declare -A pids
for t in "${targets[@]}"; do
  mkdir -p "$work_root/$t" "$artifact_root/$t" "$corpus_root/$t"
  dict=$(dict_of "$t")
  dict_arg=()
  [ -n "$dict" ] && dict_arg=(-dict="$root/tests/fuzz/dict/$dict.dict")
  UBSAN_OPTIONS=halt_on_error=1:print_stacktrace=1 \
  ASAN_OPTIONS=detect_leaks=1:abort_on_error=0 \
    "$BUILD_DIR/tests/fuzz/$t" -max_total_time="$seconds" -timeout=10 -rss_limit_mb=1536 -max_len=4096 \
      -print_final_stats=1 "${dict_arg[@]}" -artifact_prefix="$artifact_root/$t/" \
      "$work_root/$t" "$corpus_root/$t" >"$work_root/$t.log" 2>&1 &
  pids[$t]=$!
done

failed=()
for t in "${targets[@]}"; do
  if wait "${pids[$t]}"; then
    runs=$(grep -o 'stat::number_of_executed_units: *[0-9]*' "$work_root/$t.log" | grep -o '[0-9]*$' || echo '?')
    printf '%-28s ok   (%s runs)\n' "$t" "$runs"
  else
    printf '%-28s FAILED\n' "$t"
    failed+=("$t")
  fi
done

for t in "${failed[@]}"; do
  echo "==== $t: $work_root/$t.log"
  grep -E 'ERROR|property failed|SUMMARY|Test unit written|runtime error' "$work_root/$t.log" | head -20 || true
  ls "$artifact_root/$t" 2>/dev/null | sed "s|^|  input: $artifact_root/$t/|"
done
echo "fuzz: ${#targets[@]} targets, ${#failed[@]} failed, $(( $(date +%s) - started )) s"
[ ${#failed[@]} -eq 0 ]
