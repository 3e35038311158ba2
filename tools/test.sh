#!/usr/bin/env bash
# Sets up, builds and runs every test: C++ (ctest), page modules in Node,
# pages in Chromium against the real asset server, the real window under
# a private X display, and the host's Windows build under Wine. Ends with one
# line "tests: N passed, N failed".
set -uo pipefail
root="$(cd "$(dirname "$0")/.." && pwd)"
export FOLVENTO_BUILD_DIR="${FOLVENTO_BUILD_DIR:-$root/build}"
export FOLVENTO_WINDOWS_BUILD_DIR="${FOLVENTO_WINDOWS_BUILD_DIR:-$root/build-windows}"
bash "$root/tools/setup.sh" || exit 1
bash "$root/tools/build.sh" || exit 1
bash "$root/tools/build-windows.sh" || exit 1

export LANG=C.UTF-8 LC_ALL=C.UTF-8 GSETTINGS_BACKEND=memory NO_AT_BRIDGE=1
# Wine would otherwise copy the shortcuts of what its tests install into this
# machine's own menus.
export WINEDLLOVERRIDES="${WINEDLLOVERRIDES:-winemenubuilder.exe=d}"
logs="$(mktemp -d)"
trap 'rm -rf "$logs"' EXIT
passed=0 failed=0

count_ctest() {
  local line total bad
  line=$(grep -E 'tests passed, [0-9]+ tests? failed out of [0-9]+' "$1" | tail -1)
  total=$(sed -E 's/.*out of ([0-9]+).*/\1/' <<<"$line")
  bad=$(sed -E 's/.*, ([0-9]+) tests? failed.*/\1/' <<<"$line")
  passed=$((passed + ${total:-0} - ${bad:-0})); failed=$((failed + ${bad:-1}))
}
count_node() {
  local ok bad
  ok=$(grep -E '^# pass [0-9]+' "$1" | tail -1 | awk '{print $3}')
  bad=$(grep -E '^# fail [0-9]+' "$1" | tail -1 | awk '{print $3}')
  passed=$((passed + ${ok:-0})); failed=$((failed + ${bad:-1}))
}
run_suite() {  # name, counter, command...
  local name=$1 counter=$2 status before=$failed; shift 2
  echo "== $name"
  "$@" 2>&1 | tee "$logs/$name.log"
  status=${PIPESTATUS[0]}
  "$counter" "$logs/$name.log"
  # A failed hook or a crashed runner counts no failed test, yet the suite failed.
  if [ "$status" -ne 0 ] && [ "$failed" -eq "$before" ]; then
    echo "test.sh: $name ended with status $status"
    failed=$((failed + 1))
  fi
}

cd "$root"
run_suite ctest count_ctest bash tools/with-display.sh ctest --test-dir "$FOLVENTO_BUILD_DIR" --output-on-failure -j "$(nproc)"
run_suite unit count_node node --test --test-reporter=tap tests/unit/
# Each page test file drives its own Chromium; more at once than cores only slows them.
browsers=$(( $(nproc) < 4 ? $(nproc) : 4 ))
run_suite web count_node node --test --test-reporter=tap --test-concurrency="$browsers" tests/web/
if compgen -G "tests/window/*.test.mjs" >/dev/null; then
  run_suite window count_node bash tools/with-display.sh node --test --test-reporter=tap --test-concurrency=1 tests/window/
fi

# One private Wine prefix for the run, made before the programs start side by side.
export WINEPREFIX="$logs/wine" WINEDEBUG=-all
wineboot --init >/dev/null 2>&1 && wineserver --wait
run_suite windows-programs count_ctest ctest --test-dir "$FOLVENTO_WINDOWS_BUILD_DIR" --output-on-failure -j "$(nproc)"
run_suite windows count_node bash tools/with-display.sh node --test --test-reporter=tap --test-concurrency=1 tests/windows/
wineserver --kill 2>/dev/null || true

echo "tests: $passed passed, $failed failed"
[ "$failed" -eq 0 ]
