#!/usr/bin/env bash
# Builds everything and runs the main job.
set -euo pipefail
source "$(dirname "$0")/build.sh"
"$BUILD_DIR/programs/auxdesk/auxdesk" "$@"
