#!/bin/sh
# Builds the small door in this directory as a door author would, outside the kit's tree,
# one way a run, then runs it once in a local session.
#   build_door.sh subdirectory SOURCE BUILD WORK   add_subdirectory on the kit's tree
#   build_door.sh install      SOURCE BUILD WORK   cmake --install of BUILD into WORK/prefix
#   build_door.sh find_package SOURCE BUILD WORK   find_package(DoorKit) in WORK/prefix
#   build_door.sh pkg_config   SOURCE BUILD WORK   pkg-config --cflags --libs doorkit
set -eu
mode=$1 source=$2 build=$3 work=$4
here=$(cd "$(dirname "$0")" && pwd)
prefix=$work/prefix
jobs=${DOORKIT_TEST_JOBS:-4}

fail() {
    echo "$mode: $*" >&2
    exit 1
}

# A copy of the door's project, so that nothing of the tree is beside it.
fresh_project() {
    project=$work/$mode
    rm -rf "$project"
    mkdir -p "$project/src"
    cp "$here"/CMakeLists.txt "$here"/*.cpp "$here"/*.h "$project/src/"
}

# Runs the built door in a node directory with DORINFO1.DEF at speed 0: it must start, greet
# and end with its own exit code (7 unless given). Without a drop file the kit must refuse to
# start.
run_door() {
    door=$1 expected=${2:-7}
    node=$project/node
    rm -rf "$node"
    mkdir -p "$node"
    status=0
    (cd "$node" && DOOR_CONSOLE=none timeout 60 "$door" </dev/null >"$project/missing.out" 2>&1) || status=$?
    [ "$status" -eq 0 ] || fail "with no drop file the door ended with $status, not 0"
    grep -q "Critical Error \[DoorKit\]: Door caller information file missing." "$project/missing.out" ||
        fail "with no drop file the door did not say so: $(cat "$project/missing.out")"

    printf '%s\r\n' "HELLO BBS" JANE SYSOP COM0 "0 BAUD,N,8,1" " 0" JOHN SMITH LEEDS 1 100 60 \
        >"$node/DORINFO1.DEF"
    status=0
    (cd "$node" && DOOR_CONSOLE=none timeout 60 "$door" </dev/null >"$project/door.out" 2>&1) || status=$?
    [ "$status" -eq "$expected" ] ||
        fail "$(basename "$door") ended with $status, not $expected: $(cat "$project/door.out")"
}

# The door's test on the simulated platform.
run_test() {
    "$1" || fail "the door's own test failed"
}

# The door's own sources were compiled with no -D the door did not ask for (it asks for none).
no_defines_in() {
    lines=$(grep '"command"' "$1" | grep '/src/\(hello\|clash\)_') || fail "no compile command of the door's"
    ! echo "$lines" | grep -q -- ' -D' || fail "the door was compiled with a -D of the kit's: $lines"
}

case $mode in
subdirectory)
    fresh_project
    cmake -S "$project/src" -B "$project/build" -DDOORKIT_SOURCE="$source" \
        -DCMAKE_EXPORT_COMPILE_COMMANDS=ON >"$project/configure.log" || fail "configure failed"
    # The kit comes without its tests, their libraries and its warnings as errors.
    ! grep -q '^GTest_DIR\|^VTERM_FOUND' "$project/build/CMakeCache.txt" ||
        fail "the kit asked for its test libraries"
    cmake --build "$project/build" -j "$jobs" >"$project/build.log" 2>&1 ||
        { cat "$project/build.log"; fail "build failed"; }
    ! grep '"command"' "$project/build/compile_commands.json" | grep -v '/src/\(hello\|clash\)_' | grep -q -- -Werror ||
        fail "the kit's sources were built with -Werror"
    [ ! -e "$project/build/doorkit/tests" ] || fail "the kit's tests were configured"
    no_defines_in "$project/build/compile_commands.json"
    run_door "$project/build/hello_door"
    run_test "$project/build/hello_door_test"
    # The door's own input_length, info_line, clock_ticks... are its own: 9 says so.
    run_door "$project/build/clash_door" 9
    run_test "$project/build/clash_door_test"
    ;;
install)
    rm -rf "$prefix"
    cmake --install "$build" --prefix "$prefix" >/dev/null || fail "install failed"
    ;;
find_package)
    fresh_project
    cmake -S "$project/src" -B "$project/build" -DCMAKE_PREFIX_PATH="$prefix" \
        -DCMAKE_EXPORT_COMPILE_COMMANDS=ON >"$project/configure.log" || fail "configure failed"
    cmake --build "$project/build" -j "$jobs" >"$project/build.log" 2>&1 ||
        { cat "$project/build.log"; fail "build failed"; }
    no_defines_in "$project/build/compile_commands.json"
    run_door "$project/build/hello_door"
    run_test "$project/build/hello_door_test"
    # The door's own input_length, info_line, clock_ticks... are its own: 9 says so.
    run_door "$project/build/clash_door" 9
    run_test "$project/build/clash_door_test"
    ;;
pkg_config)
    fresh_project
    export PKG_CONFIG_PATH="$prefix/${DOORKIT_LIBDIR:-lib}/pkgconfig"
    cd "$project/src"
    for pc in doorkit doorkit-sim; do
        flags=$(pkg-config --cflags "$pc") || fail "pkg-config knows no $pc"
        for flag in $flags; do
            case $flag in
            -I*) ;;
            *) fail "pkg-config --cflags $pc gives $flag, which the door did not ask for" ;;
            esac
        done
    done
    # shellcheck disable=SC2046
    c++ -std=c++20 -Wall -Wextra -Wconversion -Wpedantic -Werror -o ../hello_door hello_door.cpp hello_main.cpp \
        $(pkg-config --cflags --libs doorkit) || fail "build failed"
    # shellcheck disable=SC2046
    c++ -std=c++20 -Wall -Wextra -Wconversion -Wpedantic -Werror -o ../hello_door_test hello_door.cpp hello_door_test.cpp \
        $(pkg-config --cflags --libs doorkit-sim) || fail "build of the test failed"
    # shellcheck disable=SC2046
    c++ -std=c++20 -Wall -Wextra -Wconversion -Wpedantic -Werror -o ../clash_door clash_door.cpp clash_main.cpp \
        $(pkg-config --cflags --libs doorkit) || fail "build of the clashing door failed"
    # shellcheck disable=SC2046
    c++ -std=c++20 -Wall -Wextra -Wconversion -Wpedantic -Werror -o ../clash_door_test clash_door.cpp clash_door_test.cpp \
        $(pkg-config --cflags --libs doorkit-sim) || fail "build of the clashing door's test failed"
    run_door "$project/hello_door"
    run_test "$project/hello_door_test"
    # The door's own input_length, info_line, clock_ticks... are its own: 9 says so.
    run_door "$project/clash_door" 9
    run_test "$project/clash_door_test"
    ;;
*)
    fail "no such way"
    ;;
esac
echo "$mode: the door built, ran and ended with its exit code"
