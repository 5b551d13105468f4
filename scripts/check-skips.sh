#!/usr/bin/env bash
# Fails when ctest skipped a test for any reason but one this machine cannot
# help: ctest counts a skip as a pass, so a window test that skips for want of
# a display would otherwise leave CI green without having run. Prints the
# skips it allows.
# Usage: check-skips.sh JUNIT_FILE...   (written by ctest --output-junit)
set -euo pipefail

# The skip messages that name something this machine lacks.
allowed=(
  '^needs root to '                                # not run as root
  '^user nobody cannot reach '                     # the tree lies where user nobody cannot go
  '^no locale sources to build [^ ]+ from$'        # no locale sources installed
  '^no private [^ ]+ locale was built$'            # ditto, at configure time
  '^no folder in /dev/shm$'                        # no tmpfs for the far-future file times
  '^the file system keeps no such times$'
  '^the library reads no such times'
  '^display :[0-9]+ exists here$'                  # the display number meant to be missing is taken
)

# One line per test that did not run: its name, a tab, the line after
# gtest's "Skipped" (empty when there is none).
not_run() {
  awk '
    function unescape(s) {
      gsub(/&lt;/, "<", s); gsub(/&gt;/, ">", s); gsub(/&quot;/, "\"", s); gsub(/&apos;/, "'\''", s)
      gsub(/&amp;/, "\\&", s)
      return s
    }
    /<testcase / {
      name = $0; sub(/.*<testcase name="/, "", name); sub(/".*/, "", name)
      skipped = ($0 ~ /status="notrun"/); message = ""; next_is_message = 0
    }
    skipped && next_is_message { message = $0; next_is_message = 0 }
    skipped && /: Skipped$/ && message == "" { next_is_message = 1 }
    /<\/testcase>/ { if (skipped) print unescape(name) "\t" unescape(message); skipped = 0 }
  ' "$@"
}

[ $# -gt 0 ] || { echo "usage: check-skips.sh JUNIT_FILE..." >&2; exit 2; }
for f in "$@"; do [ -s "$f" ] || { echo "check-skips: no test results in $f" >&2; exit 1; }; done

status=0
while IFS=$'\t' read -r name message; do
  ok=0
  for pattern in "${allowed[@]}"; do
    [[ $message =~ $pattern ]] && ok=1 && break
  done
  if [ $ok = 1 ]; then
    echo "allowed skip: $name: $message"
  else
    echo "skip not allowed: $name: ${message:-(no reason given)}" >&2
    status=1
  fi
done < <(not_run "$@")
exit $status
