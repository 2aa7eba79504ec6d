#!/bin/sh
# Runs the command tests that save on a medium without file modes, inside a
# private mount namespace with a fresh vfat image mounted. Needs root (a
# mount); exits 77, which ctest counts as skipped, without it.
# Usage: export_on_vfat.sh SHELL_TESTS IN_VFAT
set -eu
tests=$1 in_vfat=$2
[ "$(id -u)" = 0 ] || { echo "skip: mounting a vfat image needs root"; exit 77; }
mkfs=$(command -v mkfs.vfat || echo /usr/sbin/mkfs.vfat)
work=$(mktemp -d)
trap 'rm -rf "$work"' EXIT
cd "$work"
truncate -s 8M fat.img
"$mkfs" fat.img >/dev/null
mkdir fat fat-copy
unshare -m --propagation private -- "$in_vfat" fat.img fat fat-copy "" \
  env KESTRUNE_TEST_VFAT_FOLDER="$work/fat" "$tests" --gtest_filter='*OnAMediumWithoutModes*' \
  >out.txt 2>&1 || { cat out.txt; exit 1; }
cat out.txt
# The filtered tests skip where the folder is not given: here they must run.
if grep -q SKIPPED out.txt || ! grep -q '\[  PASSED  \]' out.txt; then
  echo "FAIL: the tests on vfat did not run" >&2
  exit 1
fi
