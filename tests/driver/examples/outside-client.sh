#!/bin/sh
# Builds the example C client as an outside program is built, from an install of the driver
# (its headers and libraries alone, no file of the source or build tree) with the C compiler
# alone, and runs it; its exit code is the verdict.
# Arguments: cmake, the build folder, the C compiler, the example's source, the libraries the
# install must hold, then "--" and the compiler's extra flags (a sanitizer build's).
set -eu
cmake=$1 build=$2 cc=$3 example=$4
shift 4
prefix="${TMPDIR:-/tmp}/prefix"
"$cmake" --install "$build" --prefix "$prefix" --component VYKDRV32 >/dev/null
while [ $# -gt 0 ] && [ "$1" != "--" ]; do
    if [ ! -f "$prefix/lib/$(basename "$1")" ]; then
        echo "outside-client.sh: the install holds no $(basename "$1")" >&2
        exit 1
    fi
    shift
done
[ $# -gt 0 ] && shift
mkdir -p "$prefix/client"
cp "$example" "$prefix/client/"
cd "$prefix/client"
"$cc" -Wall -Wextra -Werror -o scan_client "$(basename "$example")" -I"$prefix/include" \
    -L"$prefix/lib" -lVYKDRV32 -lplatform_win -Wl,-rpath,"$prefix/lib" "$@"
# Bounded: a client that never gets its message fails instead of hanging the run.
exec timeout 120 ./scan_client
