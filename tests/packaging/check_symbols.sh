#!/bin/sh
# Fails when an archive defines an external name a door could clash with: every one must be a
# door_ name (or in a door_ scope), in namespace doorkit, or the C++ library's own.
#   check_symbols.sh ARCHIVE...
set -eu
[ "$#" -gt 0 ] || { echo "usage: $0 ARCHIVE..." >&2; exit 2; }
status=0
for archive in "$@"; do
    [ -f "$archive" ] || { echo "$archive: no such archive" >&2; exit 2; }
    # Mangled names tell the scope apart from the spelling: _ZN7doorkit... is doorkit::,
    # _Z<n>door_... a door_ function, a plain name a variable or a C function.
    offenders=$(nm -g --defined-only --format=posix "$archive" | awk '
        NF < 2 || $1 ~ /:$/ { next }
        {
            name = $1
            if (name !~ /^_Z/) {
                # door_ names, and the compiler and runtime reserved ones (_x, __x, .x)
                if (name !~ /^(door_|_|\.|DW\.ref\.)/) print name
                next
            }
            rest = substr(name, 3)
            if (rest ~ /^(nw|na|dl|da)/) next  # placement new and delete, from the C++ library
            sub(/^(T[VISHW]|GV|Z)/, "", rest)  # vtables, type info, guards, local statics
            sub(/^N[rVKRO]*/, "", rest)        # a nested name and its qualifiers
            if (rest !~ /^(St|S[a-z]|7doorkit|[0-9]+door_|9__gnu_cxx|10__cxxabiv1)/) print name
        }' | sort -u)
    if [ -n "$offenders" ]; then
        echo "$archive defines names outside door_ and doorkit::" >&2
        echo "$offenders" | c++filt | sed 's/^/    /' >&2
        status=1
    fi
done
exit $status
