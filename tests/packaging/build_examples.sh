#!/bin/sh
# Builds doors against the kit installed in WORK/prefix (by build_door.sh install), outside
# the kit's tree, and runs them.
#   build_examples.sh examples     SOURCE WORK  examples/doors/*: built, their tests run
#   build_examples.sh guide_cmake  SOURCE WORK  the door written from the guide, by find_package,
#                                               on a pty
#   build_examples.sh guide_pkg    SOURCE WORK  the same door by pkg-config, on a pty
#   build_examples.sh guide_blocks SOURCE WORK  every C++ block of docs/writing-a-door.md compiled,
#                                               the ones with main linked, its test run
#   build_examples.sh guide_install SOURCE WORK BUILD  an install of BUILD with DESTDIR puts each
#                                               piece where the guide's table says
set -eu
mode=$1 source=$2 work=$3 build=${4:-}
here=$(cd "$(dirname "$0")" && pwd)
prefix=$work/prefix
jobs=${DOORKIT_TEST_JOBS:-4}
out=$work/$mode
export PKG_CONFIG_PATH="$prefix/${DOORKIT_LIBDIR:-lib}/pkgconfig"
cxx="c++ -std=c++20 -Wall -Wextra -Wpedantic -Werror"

fail() {
    echo "$mode: $*" >&2
    exit 1
}

rm -rf "$out"
mkdir -p "$out"

# The pty caller of the examples, as a program that runs the guide's door once.
build_pty_check() {
    $cxx -I"$source/examples/doors/pty" -o "$out/pty_check" "$here/guide_door/pty_check.cpp" ||
        fail "the pty check did not build"
}

case $mode in
examples)
    for door in number_game oneliners; do
        cp -r "$source/examples/doors/$door" "$source/examples/doors/pty" "$out/"
        cmake -S "$out/$door" -B "$out/$door-build" -DCMAKE_PREFIX_PATH="$prefix" \
            >"$out/$door-configure.log" 2>&1 || { cat "$out/$door-configure.log"; fail "$door: configure failed"; }
        cmake --build "$out/$door-build" -j "$jobs" >"$out/$door-build.log" 2>&1 ||
            { cat "$out/$door-build.log"; fail "$door: build failed"; }
        ctest --test-dir "$out/$door-build" --output-on-failure -j "$jobs" || fail "$door: its tests failed"
        ctest --test-dir "$out/$door-build" -N | grep -q 'Pty\.' || fail "$door: no pty test ran"
    done
    ;;
guide_cmake)
    cp -r "$here/guide_door" "$out/src"
    cmake -S "$out/src" -B "$out/build" -DCMAKE_PREFIX_PATH="$prefix" >"$out/configure.log" 2>&1 ||
        { cat "$out/configure.log"; fail "configure failed"; }
    cmake --build "$out/build" -j "$jobs" >"$out/build.log" 2>&1 || { cat "$out/build.log"; fail "build failed"; }
    build_pty_check
    "$out/pty_check" "$out/build/time_left" || fail "the door did not run on a pty"
    ;;
guide_pkg)
    # shellcheck disable=SC2046
    $cxx -o "$out/time_left" "$here/guide_door/time_left.cpp" $(pkg-config --cflags --libs doorkit) ||
        fail "build failed"
    build_pty_check
    "$out/pty_check" "$out/time_left" || fail "the door did not run on a pty"
    ;;
guide_blocks)
    # Each ```cpp block of the guide into a file of its own.
    awk -v dir="$out" '
        /^```cpp$/ { n++; file = sprintf("%s/block%02d.cpp", dir, n); inside = 1; next }
        /^```$/ && inside { inside = 0; close(file); next }
        inside { print > file }
    ' "$source/docs/writing-a-door.md"
    count=$(ls "$out"/block*.cpp 2>/dev/null | wc -l)
    [ "$count" -ge 8 ] || fail "only $count C++ blocks found in the guide"
    sim_objects=""
    for block in "$out"/block*.cpp; do
        object=${block%.cpp}.o
        # shellcheck disable=SC2046
        $cxx -c -o "$object" "$block" $(pkg-config --cflags doorkit-sim) ||
            { cat -n "$block"; fail "$(basename "$block") does not compile"; }
        if grep -q '^int main' "$block"; then
            # shellcheck disable=SC2046
            $cxx -o "${block%.cpp}" "$object" $(pkg-config --libs doorkit) ||
                fail "$(basename "$block") does not link"
        fi
        if grep -q -e 'greet_door' -e 'main_menu' -e 'pause_watched' "$block"; then
            sim_objects="$sim_objects $object"
        fi
    done
    [ -n "$sim_objects" ] || fail "no block of the guide's test found"
    # shellcheck disable=SC2046,SC2086
    $cxx -o "$out/greet_door_test" $sim_objects $(pkg-config --libs doorkit-sim gtest_main) ||
        fail "the guide's test does not link"
    "$out/greet_door_test" || fail "the guide's test failed"
    ;;
guide_install)
    stage=$out/stage
    DESTDIR=$stage cmake --install "$build" --prefix /opt/bbs >/dev/null || fail "install failed"
    # The table's rows name their places in backquotes in the last column.
    places=$(sed -n '/^### What `make install` puts where/,/^## /p' "$source/docs/writing-a-door.md" |
        grep '^| ' | sed 's/.*| //' | grep -o '`[^`]*`' | tr -d '`' | sed "s|^lib/|${DOORKIT_LIBDIR:-lib}/|")
    [ "$(echo "$places" | wc -l)" -ge 8 ] || fail "the guide's table names too few places: $places"
    for place in $places; do
        [ -e "$stage/opt/bbs/$place" ] || fail "the guide says $place, and the install has no such thing"
    done
    [ -e "$stage/opt/bbs/include/doorkit/door.h" ] && [ -e "$stage/opt/bbs/include/doorkit/sim.h" ] ||
        fail "door.h or sim.h is not under include/doorkit/"
    ;;
*)
    fail "no such way"
    ;;
esac
echo "$mode: built and ran"
