#!/bin/sh
# Builds the packages of the table-edit tests: edits_intel.msi (Template Intel;1033) and
# edits_x64.msi (x64;1033), both with fixed package codes and ProgId and Extension rows.
# usage: make_fixtures.sh <source folder> <output folder>
set -eu
src=$1
out=$2
mkdir -p "$out"
cd "$out"
rm -f edits_intel.msi edits_x64.msi
wixl -o edits_intel.msi "$src/edits.wxs"
cp "$src/ProgId.idt" "$src/Extension.idt" .
msibuild edits_intel.msi -i ProgId.idt -i Extension.idt
cp edits_intel.msi edits_x64.msi
msibuild edits_intel.msi -s EditTest "Pkw Tests" "Intel;1033" "{3C1F2E4D-5A6B-4C7D-8E9F-A0B1C2D3E4F5}"
msibuild edits_x64.msi -s EditTest "Pkw Tests" "x64;1033" "{3C1F2E4D-5A6B-4C7D-8E9F-A0B1C2D3E4F6}"
