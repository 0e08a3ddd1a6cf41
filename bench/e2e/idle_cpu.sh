#!/usr/bin/env bash
# CPU used by an idle TvDraft under Wine: the print thread should sleep on its event, so the
# process should use no CPU time at all while no job arrives.
# Usage: bench/e2e/idle_cpu.sh [seconds]   (after scripts/test or scripts/demo built build/win64)
set -euo pipefail
root=$(cd "$(dirname "$0")/../.." && pwd)
tree=${TV_BUILD:-$root/build}/win64
seconds=${1:-20}
work=$(mktemp -d)
trap 'WINEPREFIX=$work/prefix wineserver -k >/dev/null 2>&1 || true; rm -rf "$work"' EXIT
cp -a "$tree/wineprefix" "$work/prefix"
export WINEPREFIX=$work/prefix WINEDEBUG=-all WINEDLLOVERRIDES="mscoree,mshtml="
mkdir -p "$WINEPREFIX/drive_c/idle"
cp "$tree/draftprinter/TvDraft.exe" "$WINEPREFIX/drive_c/idle/"
"$root/scripts/wine" 'C:\idle\TvDraft.exe' </dev/null >/dev/null 2>&1 &
pid=""
for _ in $(seq 100); do
  pid=$(pgrep -f 'C:.idle.TvDraft.exe' | head -1 || true)
  [ -n "$pid" ] && break
  sleep 0.1
done
[ -n "$pid" ] || { echo "TvDraft did not start" >&2; exit 1; }
sleep 3  # start-up work is not idle time
ticks() { awk '{print $14 + $15}' "/proc/$1/stat"; }
hz=$(getconf CLK_TCK)
a=$(ticks "$pid")
sleep "$seconds"
b=$(ticks "$pid")
"$root/scripts/wine" 'C:\idle\TvDraft.exe' -c </dev/null >/dev/null 2>&1 || true
echo "idle TvDraft: $((b - a)) clock ticks (1/$hz s) of CPU in $seconds s"
