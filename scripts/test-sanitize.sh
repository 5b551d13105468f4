#!/usr/bin/env bash
# Builds everything with AddressSanitizer and UBSan into build-asan and runs the
# whole test suite, Vulkan tests on llvmpipe included, under a private Xvfb.
# Any sanitizer report ends its test with a failure. The results go to
# build-asan/junit.xml as well (skips and their reasons).
set -euo pipefail
root=$(cd "$(dirname "${BASH_SOURCE[0]}")/.." && pwd)
bash "$root/scripts/deps.sh"

BUILD_DIR=${ASAN_BUILD_DIR:-$root/build-asan}
started=$(date +%s)

cmake -S "$root" -B "$BUILD_DIR" -DCMAKE_BUILD_TYPE=RelWithDebInfo \
  -DVKPANE_SANITIZE=ON -DVKPANE_BENCHMARKS=OFF >/dev/null
cmake --build "$BUILD_DIR" -j"$(nproc)"

# The display server itself runs without the sanitizer runtime.
source "$root/scripts/xvfb.sh"

supp=$root/scripts/sanitize
# Keeps the validation layer mapped to the end, so its own leaks can be named
# (and suppressed, see lsan.supp).
keep_loaded=$BUILD_DIR/keep_loaded.so
gcc -shared -fPIC -O1 -o "$keep_loaded" "$supp/keep_loaded.c" -ldl
export ASAN_OPTIONS="halt_on_error=1:detect_leaks=1:strict_string_checks=1:check_initialization_order=1"
# Only our own code is built with UBSan (every check stops the program), so a
# report is always about our code and nothing is suppressed.
export UBSAN_OPTIONS="halt_on_error=1:print_stacktrace=1"
export LSAN_OPTIONS="suppressions=$supp/lsan.supp:print_suppressions=0"
# The sanitizer runtime must come first; the Vulkan driver is kept loaded to
# the end, so the leak check at exit can still see its code (an unloaded
# driver's allocations are reported against "<unknown module>").
export LD_PRELOAD="$(g++ -print-file-name=libasan.so) /usr/lib/x86_64-linux-gnu/libvulkan_lvp.so $keep_loaded"

status=0
ctest --test-dir "$BUILD_DIR" --output-on-failure -j"$(nproc)" --timeout 300 \
  --output-junit "$(cd "$BUILD_DIR" && pwd)/junit.xml" --test-output-size-passed 1048576 || status=$?
echo "test-sanitize: $(( $(date +%s) - started )) s"
exit $status
