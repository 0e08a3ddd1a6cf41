#!/bin/sh
# Builds a folder tree with symbolic links for the walker tests: a link back to the tree's own
# top (a loop) and a link to a folder outside it whose file must survive emptying the tree.
# Wine shows folder links as reparse points but cannot make them itself. (Links to files look
# like plain files under Wine, and deleting one deletes its target, so none is made here.)
set -eu
top=${1:?usage: make_link_tree.sh <dir>}
rm -rf "$top"
mkdir -p "$top/tree/sub" "$top/outside"
echo a > "$top/tree/a.txt"
echo b > "$top/tree/sub/b.txt"
echo keep > "$top/outside/keep.txt"
ln -s .. "$top/tree/sub/loop"
ln -s ../outside "$top/tree/outside_link"
