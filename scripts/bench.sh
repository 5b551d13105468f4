#!/usr/bin/env bash
# Builds everything and runs every benchmark; each prints its ratio against a
# baseline of the same run on its last lines. The window benchmark uses a
# private Xvfb. LARGE=1 also runs the listing benchmark at 1,000,000 entries
# and on one 300,000-frame sequence (bench_listing --large: about two minutes,
# some 1 GB in /dev/shm).
set -euo pipefail
source "$(dirname "$0")/build.sh"
source "$root/scripts/xvfb.sh"
for bench in "$BUILD_DIR"/bench/bench_*; do
  [ -x "$bench" ] || continue
  echo "== $(basename "$bench")"
  case "$(basename "$bench")" in
    bench_listing)
      # Its closing table: one line per size, then the goal.
      "$bench" ${LARGE:+--large} 2>/dev/null | sed -n '/^entries /,$p' ;;
    bench_prefs)
      "$bench" 2>/dev/null | sed -n '/^entries /,$p' ;;
    *)
      "$bench" 2>/dev/null | tail -n 3 ;;
  esac
done
