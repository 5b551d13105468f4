#!/usr/bin/env bash
# Builds everything and runs every benchmark; each prints its ratio against a
# baseline of the same run on its last lines. The window
# benchmark uses a private Xvfb.
set -euo pipefail
source "$(dirname "$0")/build.sh"
source "$root/scripts/xvfb.sh"
for bench in "$BUILD_DIR"/bench/bench_*; do
  [ -x "$bench" ] || continue
  echo "== $(basename "$bench")"
  "$bench" 2>/dev/null | tail -n 3
done
