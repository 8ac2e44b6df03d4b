#!/bin/sh
# make demo and make install build what they run or install, and no test: every build they
# would make names its targets, and none of those is a test's.
#   make_targets.sh SOURCE
set -eu
source=$1
for goal in demo install; do
    builds=$(make -s -n -C "$source" "$goal" | grep 'cmake --build' || true)
    [ -n "$builds" ] || { echo "make $goal builds nothing" >&2; exit 1; }
    echo "$builds" | while read -r line; do
        case $line in
        *--target*) ;;
        *) echo "make $goal builds everything: $line" >&2; exit 1 ;;
        esac
        case $line in
        *_tests* | *bench* | *fuzz*) echo "make $goal builds a test: $line" >&2; exit 1 ;;
        esac
    done
done
