#!/bin/sh
# Every run path (RPATH and RUNPATH) of the built binaries and of the installed ones names
# folders that do not depend on the working folder: "$ORIGIN" (or a folder below or beside it)
# or an absolute folder. An empty entry ("$ORIGIN:") or a relative one makes the loader look
# in the working folder of whichever program loads the binary, where anybody may have put a
# library of the same name.
# $1: the build's output folder of binaries; $2: the build folder (installed from).
bin="$1"
build="$2"
prefix="${HARLUNE_TEST_DIR:-${TMPDIR:-/tmp}}/run-paths-install.$$"
trap 'rm -rf "$prefix"' EXIT

failures=0
checked=0
# Checks every ELF file below folder $1.
check_folder() {
    for file in $(find "$1" -type f); do
        [ "$(head -c 4 "$file" | od -An -tx1 | tr -d ' \n')" = 7f454c46 ] || continue
        checked=$((checked + 1))
        readelf -d "$file" 2>/dev/null | sed -n 's/.*(\(RPATH\|RUNPATH\)).*\[\(.*\)\]$/\2/p' |
            while IFS= read -r paths; do
                rest="$paths:"
                while [ -n "$rest" ]; do
                    entry="${rest%%:*}"
                    rest="${rest#*:}"
                    case "$entry" in
                    '$ORIGIN' | '$ORIGIN/'* | '${ORIGIN}' | '${ORIGIN}/'* | /*) ;;
                    *)
                        echo "$file: run path [$paths] has the entry '$entry'" \
                            "(empty or relative: the working folder)"
                        ;;
                    esac
                done
            done
    done
}

report="${prefix}.report"
mkdir -p "$prefix" || exit 1
check_folder "$bin" >"$report"
if ! cmake --install "$build" --prefix "$prefix" >"$prefix.log" 2>&1; then
    cat "$prefix.log"
    echo "the build could not be installed"
    failures=1
fi
check_folder "$prefix" >>"$report"
[ -f "$prefix/lib/libVYKDRV32.so" ] || { echo "nothing installed in $prefix/lib"; failures=1; }
if [ -s "$report" ]; then
    cat "$report"
    failures=1
fi
rm -f "$report" "$prefix.log"
echo "$checked binaries checked"
exit $failures
