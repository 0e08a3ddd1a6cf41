#!/usr/bin/env bash
# CPU used by an idle TvDraft under Wine: the print thread should sleep on its event, so the
# process should use no CPU time at all while no job arrives.
# Usage: bench/e2e/idle_cpu.sh [--build <win64 tree>] [--json] [seconds]
# (after scripts/test or scripts/demo built build/win64; --json prints the row scripts/bench collects)
set -euo pipefail
root=$(cd "$(dirname "$0")/../.." && pwd)
tree=${TV_BUILD:-$root/build}/win64
json=0
while [ $# -gt 0 ]; do
  case $1 in
    --build) tree=$2; shift 2 ;;
    --json) json=1; shift ;;
    *) break ;;
  esac
done
seconds=${1:-20}
work=$(mktemp -d)
trap 'WINEPREFIX=$work/prefix wineserver -k >/dev/null 2>&1 || true; rm -rf "$work"' EXIT
cp -a "$tree/wineprefix" "$work/prefix"
rm -f "$work/prefix/wineserver"  # a server folder of its own (see tests/e2e/wine_prefix.py)
export WINEPREFIX=$work/prefix WINEDEBUG=-all WINEDLLOVERRIDES="mscoree,mshtml="
mkdir -p "$WINEPREFIX/drive_c/idle"
cp "$tree/draftprinter/TvDraft.exe" "$WINEPREFIX/drive_c/idle/"
# The prefix's own start-up (its server, services and desktop) first: a program started with
# it waits seconds for it without using CPU, which would pass for settled below, and its own
# start-up would then be counted as idle time.
"$root/scripts/wine" wineboot.exe </dev/null >/dev/null 2>&1
"$root/scripts/wine" 'C:\idle\TvDraft.exe' </dev/null >/dev/null 2>&1 &
# TvDraft's own process: a Wine loader running TvDraft.exe in this prefix (the wrapper scripts
# have the same command line, other prefixes' TvDraft the same name).
own_pid() {
  local p
  for p in $(pgrep -f 'TvDraft\.exe'); do
    case $(readlink "/proc/$p/exe" 2>/dev/null) in */wine*) ;; *) continue ;; esac
    if tr '\0' '\n' <"/proc/$p/environ" 2>/dev/null | grep -qxF "WINEPREFIX=$WINEPREFIX"; then
      echo "$p"
      return 0
    fi
  done
  return 1
}
pid=""
for _ in $(seq 100); do
  pid=$(own_pid || true)
  [ -n "$pid" ] && break
  sleep 0.1
done
[ -n "$pid" ] || { echo "TvDraft did not start" >&2; exit 1; }
ticks() { awk '{print $14 + $15}' "/proc/$1/stat"; }
# Start-up work is not idle time: it has ended once a whole second passes without CPU use (a
# busy machine stretches it well beyond a fixed pause); a process that never settles is
# measured all the same after 30 s.
before=$(ticks "$pid")
for _ in $(seq 30); do
  sleep 1
  now=$(ticks "$pid")
  [ "$now" = "$before" ] && break
  before=$now
done
hz=$(getconf CLK_TCK)
a=$(ticks "$pid")
sleep "$seconds"
b=$(ticks "$pid")
"$root/scripts/wine" 'C:\idle\TvDraft.exe' -c </dev/null >/dev/null 2>&1 || true
if [ "$json" = 1 ]; then
  printf '[{"figure": "idle TvDraft, CPU time in %s s", "value": %s, "unit": "ms"}]\n' "$seconds" "$(((b - a) * 1000 / hz))"
else
  echo "idle TvDraft: $((b - a)) clock ticks (1/$hz s) of CPU in $seconds s"
fi
