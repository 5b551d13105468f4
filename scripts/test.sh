#!/usr/bin/env bash
# Builds everything and runs every test; window tests use a private Xvfb display.
# The results go to $BUILD_DIR/junit.xml as well (skips and their reasons).
set -euo pipefail
source "$(dirname "$0")/build.sh"
source "$root/scripts/xvfb.sh"
ctest --test-dir "$BUILD_DIR" --output-on-failure -j"$(nproc)" --timeout 300 \
  --output-junit "$(cd "$BUILD_DIR" && pwd)/junit.xml" --test-output-size-passed 1048576
