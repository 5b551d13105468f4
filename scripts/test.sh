#!/usr/bin/env bash
# Builds everything and runs every test; window tests use a private Xvfb display.
set -euo pipefail
source "$(dirname "$0")/build.sh"
source "$root/scripts/xvfb.sh"
ctest --test-dir "$BUILD_DIR" --output-on-failure -j"$(nproc)" --timeout 300
