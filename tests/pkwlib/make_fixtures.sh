#!/bin/sh
# Makes the archive fixtures from one small source tree with Debian's own tools, so the tests
# read the format as others write it: zip (stored, deflate, forced ZIP64, traditional
# encryption), 7z (WinZip AES-256, deflated and stored), a truncated archive, and a folder
# link that leads out of an extraction target (Wine shows it as a reparse point).
set -eu
out=${1:?usage: make_fixtures.sh <dir>}
rm -rf "$out"
mkdir -p "$out/src/docs/deep" "$out/src/empty"
cd "$out"
printf 'hello\r\n' > src/readme.txt
: > src/empty.txt
seq 1 20000 > src/docs/numbers.txt
# 200 KB that does not compress, so the AES keystream runs over many counter blocks.
python3 -c 'import random,sys; random.seed(7); sys.stdout.buffer.write(bytes(random.getrandbits(8) for _ in range(200000)))' \
  > src/docs/deep/noise.bin
touch -d '2021-06-15 10:20:30 UTC' src/readme.txt

(cd src && zip -q -r -X -0 ../zip_stored.zip .)
(cd src && zip -q -r -X -9 ../zip_deflate.zip .)
(cd src && zip -q -r -X -fz ../zip64.zip .)
(cd src && zip -q -r -X -P Secret ../zipcrypto.zip .)
(cd src && 7z a -tzip -mem=AES256 -pSecret ../aes.zip . >/dev/null)
(cd src && 7z a -tzip -mem=AES256 -mx=0 -pSecret ../aes_stored.zip . >/dev/null)
: > empty_input
(7z a -tzip empty.zip ./empty_input >/dev/null && 7z d empty.zip empty_input >/dev/null)
rm empty_input
# Non-ASCII names as Unix zip writes them: UTF-8 bytes, no flag. One fits code page 1252, one
# fits no ANSI code page of the Western kind.
mkdir unicode
printf 'latin' > "unicode/$(printf 'caf\303\251.txt')"
printf 'cjk' > "unicode/$(printf '\346\227\245\346\234\254.txt')"
(cd unicode && zip -q ../zip_unicode.zip ./*)
size=$(stat -c %s zip_deflate.zip)
head -c $((size / 2)) zip_deflate.zip > truncated.zip

mkdir -p links/target links/outside
ln -s ../outside links/target/escape
