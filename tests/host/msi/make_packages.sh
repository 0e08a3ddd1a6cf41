#!/bin/sh
# Builds the installer run's test packages into OUT: run_ok.msi, and run_fail.msi whose
# VBScript action (wixl cannot declare one, so msibuild adds it) sends an error message and
# fails the installation.
# Usage: make_packages.sh WIXL MSIBUILD SOURCE_DIR OUT
set -e
wixl=$1 msibuild=$2 src=$3 out=$4
rm -rf "$out/idt"
mkdir -p "$out/idt/Binary"
"$wixl" -D Fail=0 -o "$out/run_ok.msi" "$src/run_test.wxs"
"$wixl" -D Fail=1 -o "$out/run_fail.msi" "$src/run_test.wxs"
cp "$src/refuse.vbs" "$out/idt/Binary/refuse.vbs"
printf 'Name\tData\ns72\tv0\nBinary\tName\nRefuseScript\trefuse.vbs\n' > "$out/idt/Binary.idt"
cd "$out/idt"
"$msibuild" ../run_fail.msi -i Binary.idt \
  -q "INSERT INTO \`CustomAction\` (\`Action\`, \`Type\`, \`Source\`, \`Target\`) VALUES ('Refuse', 6, 'RefuseScript', 'Refuse')" \
  -q "INSERT INTO \`InstallExecuteSequence\` (\`Action\`, \`Condition\`, \`Sequence\`) VALUES ('Refuse', 'FAILME = \"1\"', 1450)"
