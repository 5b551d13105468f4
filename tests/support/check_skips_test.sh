#!/usr/bin/env bash
# scripts/check-skips.sh on made-up ctest results: machine reasons pass and are
# listed, any other skip, or a test not run without a reason, fails.
set -uo pipefail
check=$1
dir=$(mktemp -d)
trap 'rm -rf "$dir"' EXIT

# A ctest JUnit file of one test per argument: "name|status|skip message".
results() {
  echo '<?xml version="1.0" encoding="UTF-8"?>'
  echo '<testsuite name="(empty)" tests="1">'
  for t in "$@"; do
    IFS='|' read -r name status message <<<"$t"
    echo "	<testcase name=\"$name\" classname=\"$name\" time=\"0.01\" status=\"$status\">"
    [ "$status" = notrun ] && echo '		<skipped message="SKIP_REGULAR_EXPRESSION_MATCHED"/>'
    echo "		<system-out>Running main() from gtest_main.cc
[ RUN      ] $name"
    [ -n "$message" ] && echo "../../../tests/x.cpp:12: Skipped
$message
[  SKIPPED ] $name (0 ms)"
    echo '</system-out>'
    echo '	</testcase>'
  done
  echo '</testsuite>'
}

failures=0
expect() {  # expect WANTED_STATUS WANTED_OUTPUT_REGEX TEST...
  local want=$1 pattern=$2
  shift 2
  results "$@" >"$dir/junit.xml"
  local out status
  out=$(bash "$check" "$dir/junit.xml" 2>&1)
  status=$?
  if [ "$status" != "$want" ] || ! grep -Eq -- "$pattern" <<<"$out"; then
    echo "FAILED: $* -> status $status (wanted $want), output: $out"
    failures=$((failures + 1))
  fi
}

expect 0 '^$' 'A.Runs|run|'
expect 0 '^allowed skip: DirList.FarFuture: the file system keeps no such times$' \
  'A.Runs|run|' 'DirList.FarFuture|notrun|the file system keeps no such times'
expect 0 'allowed skip: Prefs.Owner: needs root to give files to another user' \
  'Prefs.Owner|notrun|needs root to give files to another user' 'List.Utf8|notrun|no locale sources to build en_US.UTF-8 from'
expect 0 'allowed skip: Perm.Nobody: user nobody cannot reach /root/x &<y>' \
  'Perm.Nobody|notrun|user nobody cannot reach /root/x &amp;&lt;y&gt;'
expect 1 '^skip not allowed: Lifecycle.Draws: no X display: neither Xvfb nor DISPLAY$' \
  'A.Runs|run|' 'Lifecycle.Draws|notrun|no X display: neither Xvfb nor DISPLAY'
expect 1 'skip not allowed: Text.Draws: no display' \
  'DirList.FarFuture|notrun|the file system keeps no such times' 'Text.Draws|notrun|no display'
expect 1 'skip not allowed: Gone.Test: \(no reason given\)' 'Gone.Test|notrun|'
# A reason is allowed only as a whole, not as part of another one.
expect 1 'skip not allowed' 'A.B|notrun|no X display, the file system keeps no such times'

: >"$dir/empty.xml"
if bash "$check" "$dir/empty.xml" >/dev/null 2>&1; then
  echo "FAILED: an empty result file passed"
  failures=$((failures + 1))
fi

echo "check-skips cases: $failures failed"
[ $failures = 0 ]
