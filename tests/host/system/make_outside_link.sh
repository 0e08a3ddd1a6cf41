#!/bin/sh
# A folder tree holding a folder link that points outside it, for the recursive delete test.
# Made on the Unix side: Wine shows a Unix symbolic link as a reparse point.
# usage: make_link_tree.sh <folder>
set -eu
dir=$1
rm -rf "$dir"
mkdir -p "$dir/outside/inner" "$dir/tree/sub"
printf mine > "$dir/outside/keep.txt"
printf mine > "$dir/outside/inner/keep.txt"
printf x > "$dir/tree/sub/own.txt"
ln -s ../../outside "$dir/tree/sub/link"
