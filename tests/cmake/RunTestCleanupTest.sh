#!/bin/sh
# cmake/run-test.sh removes a test's folder though the test left a file system mounted in it
# (one inside another, and one a process still has a file open on): when the test program was
# killed with its disks mounted, and when the runner itself was killed and a later run finds
# the folder it left. The folders live below a folder whose name has a space, as
# /proc/self/mountinfo writes such names escaped.
runner="$1"
base="${TMPDIR:-/tmp}/runner cleanup.$$"
mkdir -p "$base" || exit 1
holder=""

mounts_below() {
    awk '{ print $5 }' /proc/self/mountinfo | sed 's/\\040/ /g' | grep -F "$1/"
}
cleanup() {
    [ -n "$holder" ] && kill "$holder" 2>/dev/null
    mounts_below "$base" | sort -r | while IFS= read -r point; do umount -l "$point"; done
    rm -rf "$base"
}
trap cleanup EXIT

if [ "$(id -u)" != 0 ] || ! mkdir -p "$base/probe" ||
    ! mount -t tmpfs -o size=64k tmpfs "$base/probe" 2>/dev/null; then
    echo "skipped: mounting a file system needs the superuser"
    exit 77
fi
umount "$base/probe" && rmdir "$base/probe" || exit 1

failures=0
check() {
    # check <what> <condition...>
    what="$1"
    shift
    if "$@"; then
        echo "ok: $what"
    else
        echo "FAILED: $what"
        failures=$((failures + 1))
    fi
}
folders() { ls -d "$base"/harlune-test.* >/dev/null 2>&1; }
no_folders() { ! folders; }
no_mounts() { [ -z "$(mounts_below "$base")" ]; }

# Two disks, one inside the other, and a process holding a file open on the inner one.
mount_disks='
    mkdir "$HARLUNE_TEST_DIR/disk" &&
    mount -t tmpfs -o size=64k tmpfs "$HARLUNE_TEST_DIR/disk" &&
    mkdir "$HARLUNE_TEST_DIR/disk/inner" &&
    mount -t tmpfs -o size=64k tmpfs "$HARLUNE_TEST_DIR/disk/inner" &&
    : >"$HARLUNE_TEST_DIR/disk/inner/open" || exit 1'

# The test program is killed with its disks mounted: the runner's own clean-up removes them.
TMPDIR="$base" sh "$runner" sh -c "$mount_disks"'
    tail -f "$HARLUNE_TEST_DIR/disk/inner/open" >/dev/null 2>&1 &
    echo $! >"'"$base"'/holder"
    kill -KILL $$'
rc=$?
holder=$(cat "$base/holder" 2>/dev/null)
check "the killed test's result is kept ($rc)" [ "$rc" -eq 137 ]
check "the killed test's folder is gone" no_folders
check "nothing stays mounted after the killed test" no_mounts
kill "$holder" 2>/dev/null
holder=""

# The runner is killed while the test has its disks mounted: the next run removes the folder.
TMPDIR="$base" sh "$runner" sh -c "$mount_disks"'
    kill -KILL $PPID'
check "the killed runner left its folder" folders
check "the killed runner left its disks mounted" [ -n "$(mounts_below "$base")" ]
TMPDIR="$base" sh "$runner" true
rc=$?
check "the next run passes ($rc)" [ "$rc" -eq 0 ]
check "the next run removed the dead run's folder" no_folders
check "nothing stays mounted after the next run" no_mounts

[ "$failures" -eq 0 ]
