#!/usr/bin/env bash
# Builds everything and runs the main job: the Vulkan demo window on your display.
# `scripts/main.sh auxdesk [ARGS]` runs the auxdesk program instead.
set -euo pipefail
source "$(dirname "$0")/build.sh"
if [ "${1:-}" = auxdesk ]; then
  shift
  exec "$BUILD_DIR/programs/auxdesk/auxdesk" "$@"
fi
exec "$BUILD_DIR/examples/vk_demo" "$@"
