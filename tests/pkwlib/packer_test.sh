#!/bin/sh
# pkwpack's archives as other tools read them: Info-ZIP's unzip for plain ones, 7-Zip for
# AES-encrypted ones (the cipher is in the Windows build only, run through the emulator
# given as fourth argument), and 7-Zip's AES archive as pkwpack reads it.
set -eu
fixtures=${1:?} work=${2:?} packer=${3:?}
shift 3
rm -rf "$work"
mkdir -p "$work"
if [ $# -gt 0 ]; then
  pack_cmd="$1 $packer"
  host() { echo "Z:$1"; }  # Windows view of a host path
else
  pack_cmd=$packer
  host() { echo "$1"; }
fi
fail() { echo "FAILED: $*" >&2; exit 1; }

# Plain and forced-ZIP64 archives: unzip tests them and unpacks the same files.
$pack_cmd "$(host "$work/plain.zip")" "$(host "$fixtures/src/docs")" "$(host "$fixtures/src/readme.txt")" >/dev/null
$pack_cmd --zip64 -0 "$(host "$work/zip64.zip")" "$(host "$fixtures/src/docs")" >/dev/null
for zip in plain zip64; do
  unzip -tq "$work/$zip.zip" >/dev/null || fail "unzip -t $zip.zip"
  unzip -q -d "$work/$zip" "$work/$zip.zip" || fail "unzip $zip.zip"
  diff -r "$fixtures/src/docs" "$work/$zip/docs" || fail "$zip.zip unpacks to other files"
done
cmp "$fixtures/src/readme.txt" "$work/plain/readme.txt" || fail "readme.txt differs"
[ "$(unzip -Z1 "$work/plain.zip" | head -1)" = "docs/" ] || fail "names are not relative to the packed folder"

# A folder given with a trailing separator packs what it holds, as zip -r does from inside it.
$pack_cmd "$(host "$work/contents.zip")" "$(host "$fixtures/src")/" >/dev/null
[ "$(unzip -Z1 "$work/contents.zip" | sort)" = "$(unzip -Z1 "$fixtures/zip_stored.zip" | sort)" ] ||
  fail "src/ does not pack the folder's contents"

# Debian's archives pass pkwpack's own test.
$pack_cmd -t "$(host "$fixtures/zip64.zip")" >/dev/null || fail "pkwpack -t zip64.zip"

if [ $# -gt 0 ]; then
  # AES-256 both ways: 7-Zip opens ours, ours opens 7-Zip's.
  $pack_cmd -p Secret "$(host "$work/aes.zip")" "$(host "$fixtures/src/docs")" >/dev/null
  7z t -pSecret "$work/aes.zip" >/dev/null || fail "7z cannot test our AES archive"
  7z x -pSecret -o"$work/aes" "$work/aes.zip" >/dev/null || fail "7z cannot unpack our AES archive"
  diff -r "$fixtures/src/docs" "$work/aes/docs" || fail "our AES archive unpacks to other files"
  if 7z t -pWrong "$work/aes.zip" >/dev/null 2>&1; then fail "7z accepts a wrong password"; fi
  $pack_cmd -t -p Secret "$(host "$fixtures/aes.zip")" >/dev/null || fail "pkwpack -t on 7-Zip's AES archive"
  if $pack_cmd -t -p Wrong "$(host "$fixtures/aes.zip")" >/dev/null 2>&1; then fail "wrong password accepted"; fi
else
  if $pack_cmd -p Secret "$work/refused.zip" "$fixtures/src/docs" 2>/dev/null; then
    fail "the native packer claims to encrypt"
  fi
fi
echo "packer OK"
