#!/bin/sh
# Runs one test program in a fresh temporary folder that holds its registry hives,
# configuration, runtime folder, "VYKDRV.INI", its own $TMPDIR and $HOME; the folder is removed
# afterwards, so nothing a test makes in the temporary folder outlives it. A run that was
# killed (a test past its time limit) cannot remove its folder: each folder names the process
# that made it, and the next run removes the folders whose process is gone.
#
# A test may mount a small file system in its folder (one that runs as the superuser fills a
# disk that way); killed before it unmounts, it leaves the mount behind, and the folder cannot
# be removed until it is gone. So every file system mounted below a folder is unmounted (lazily:
# a process that still has a file open there does not hold it) before the folder is removed.

# The mount points below folder $1, deepest first. /proc/self/mountinfo writes a space, a tab,
# a line feed and a backslash in a path as \040, \011, \012 and \134.
mounts_below() {
    [ -r /proc/self/mountinfo ] || return 0
    awk -v top="$1/" '
        function unescaped(p,    out, i, c) {
            out = ""
            for (i = 1; i <= length(p); i++) {
                c = substr(p, i, 1)
                if (c == "\\" && substr(p, i + 1, 3) ~ /^[0-7][0-7][0-7]$/) {
                    out = out sprintf("%c", (substr(p, i + 1, 1) * 64) + (substr(p, i + 2, 1) * 8) + substr(p, i + 3, 1))
                    i += 3
                } else {
                    out = out c
                }
            }
            return out
        }
        { p = unescaped($5); if (index(p, top) == 1) print length(p) "\t" p }
    ' /proc/self/mountinfo | sort -rn | cut -f2-
}

# Removes folder $1 with whatever is still mounted below it.
remove_folder() {
    mounts_below "$1" | while IFS= read -r point; do
        umount -l "$point" 2>/dev/null ||
            echo "run-test.sh: cannot unmount $point, which a test left mounted" >&2
    done
    rm -rf "$1"
}

base="${TMPDIR:-/tmp}"
for old in "$base"/harlune-test.*; do
    [ -f "$old/owner" ] || continue
    owner=$(cat "$old/owner" 2>/dev/null)
    case "$owner" in '' | *[!0-9]*) continue ;; esac
    kill -0 "$owner" 2>/dev/null || remove_folder "$old"
done
dir=$(mktemp -d "$base/harlune-test.XXXXXX") || exit 1
echo $$ >"$dir/owner"
mkdir -p "$dir/registry" "$dir/config" "$dir/runtime" "$dir/work" "$dir/tmp" "$dir/home"
chmod 700 "$dir/runtime"
export HOME="$dir/home"
export HARLUNE_REGISTRY_DIR="$dir/registry"
export XDG_CONFIG_HOME="$dir/config"
export XDG_RUNTIME_DIR="$dir/runtime"
export VYKDRV_INI="$dir/VYKDRV.INI"
export HARLUNE_TEST_DIR="$dir/work"
export TMPDIR="$dir/tmp"
export QT_QPA_PLATFORM="${QT_QPA_PLATFORM:-offscreen}"
"$@"
rc=$?
remove_folder "$dir"
exit $rc
