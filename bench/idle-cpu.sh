#!/usr/bin/env bash
# The program's processor use while nobody works with it: build/bin/Harlune /none on a virtual
# display of its own (Xvfb), its spectrum windows scanning the synthetic spectrum at the default
# integration time, with settings seeded in a scratch folder as scripts/run seeds them. Once the
# windows are open and a settling time has passed, it reads the process's user and system time
# (all its threads) from /proc/<pid>/stat at the start and the end of the measured seconds and
# prints them as a share of one processor, with the load average at both ends, and how often the
# GUI thread woke up (its voluntary context switches: each is a wait it returned from).
#
# Usage: bench/idle-cpu.sh [WINDOWS [SECONDS [RUNS]]]   (defaults 1, 60, 1)
# BUILD_DIR names another build tree; TASKSET pins the program, e.g. TASKSET="taskset -c 2,3".
# Each run starts a fresh program; the output is one line a run:
#   windows=8 seconds=60 cpu_pct=2.07 utime_s=1.05 stime_s=0.19 gui_wakeups_per_s=24.1
#   load=7.12/7.40   (one line)
set -euo pipefail
root="$(cd "$(dirname "$0")/.." && pwd)"
build="${BUILD_DIR:-$root/build}"
windows="${1:-1}"
seconds="${2:-60}"
runs="${3:-1}"
settle="${SETTLE_SECONDS:-5}"
program="$build/bin/Harlune"
client="$build/bin/harlune-automation"
for needed in "$program" "$client"; do
    if [ ! -x "$needed" ]; then
        echo "idle-cpu: $needed is not built (BUILD_TARGETS=harlune_program scripts/build)" >&2
        exit 1
    fi
done
if ! command -v Xvfb >/dev/null; then
    echo "idle-cpu: Xvfb is not installed" >&2
    exit 1
fi
case "$windows$seconds$runs" in
*[!0-9]*)
    echo "usage: bench/idle-cpu.sh [WINDOWS [SECONDS [RUNS]]]" >&2
    exit 2
    ;;
esac
if [ "$windows" -lt 1 ] || [ "$seconds" -lt 1 ] || [ "$runs" -lt 1 ]; then
    echo "usage: bench/idle-cpu.sh [WINDOWS [SECONDS [RUNS]]]" >&2
    exit 2
fi

scratch="$(mktemp -d "${TMPDIR:-/tmp}/harlune-idle-cpu.XXXXXX")"
xvfb_pid=""
program_pid=""
cleanup() {
    if [ -n "$program_pid" ]; then
        kill "$program_pid" 2>/dev/null || true
        wait "$program_pid" 2>/dev/null || true
    fi
    if [ -n "$xvfb_pid" ]; then
        kill "$xvfb_pid" 2>/dev/null || true
        wait "$xvfb_pid" 2>/dev/null || true
    fi
    rm -rf "$scratch"
}
trap cleanup EXIT
trap 'exit 130' INT TERM

# A display of its own: Xvfb picks a free number and writes it to the file. -noreset keeps the
# server up when a client goes.
Xvfb -displayfd 5 -noreset -screen 0 1600x1000x24 5>"$scratch/display" 2>"$scratch/xvfb.log" &
xvfb_pid=$!
for _ in $(seq 100); do
    [ -s "$scratch/display" ] && break
    sleep 0.1
done
if [ ! -s "$scratch/display" ]; then
    echo "idle-cpu: Xvfb did not start: $(tail -n 1 "$scratch/xvfb.log")" >&2
    exit 1
fi
display_number="$(head -n 1 "$scratch/display")"
export DISPLAY=":$display_number"
export QT_QPA_PLATFORM=xcb

ticks="$(getconf CLK_TCK)"
# utime + stime of the process (fields 14 and 15; the name in field 2 may hold blanks, so the
# fields are counted after its closing parenthesis).
process_ticks() {
    local stat
    stat="$(cat "/proc/$1/stat")"
    stat="${stat##*) }"
    # shellcheck disable=SC2086
    set -- $stat
    echo "${12} ${13}"
}
# The GUI thread is the process's first thread: its task id is the process id.
gui_switches() { awk '/^voluntary_ctxt_switches:/ { print $2 }' "/proc/$1/task/$1/status"; }
load1() { cut -d' ' -f1 /proc/loadavg; }

for run in $(seq "$runs"); do
    settings="$scratch/run$run"
    mkdir -p "$settings/registry" "$settings/runtime"
    chmod 700 "$settings/runtime"
    # As scripts/run seeds them: a spectrometer without A/D and a driver set up without one, so
    # nothing is asked; a runtime folder of its own for the single-instance lock and the socket.
    printf '[General]\r\nSpectrometerType=Istrel\r\nADCType=NONE\r\nInitialized=1\r\n' \
        >"$settings/Default.spec"
    printf '[Setup]\r\nSpectrometerType=Istrel\r\nADCType=NONE\r\nInitialized=1\r\n' \
        >"$settings/VYKDRV.INI"
    {
        echo 'Harlune registry hive 1'
        echo '[Software\Varnholt Software\Harlune\Preferences]'
        echo "\"DefaultSpectrometer\"=sz:\"$settings/Default.spec\""
    } >"$settings/registry/HKEY_LOCAL_MACHINE.hive"
    export XDG_CONFIG_HOME="$settings"
    export HARLUNE_REGISTRY_DIR="$settings/registry"
    export VYKDRV_INI="$settings/VYKDRV.INI"
    export XDG_RUNTIME_DIR="$settings/runtime"

    (cd "$settings" && exec ${TASKSET:-} "$program" /none) >"$settings/program.log" 2>&1 &
    program_pid=$!
    # The program serves its socket once its start is done: asked every 0.2 s, for up to 60 s.
    served=0
    for _ in $(seq 300); do
        if "$client" --timeout 5000 --hello >/dev/null 2>"$settings/client.log"; then
            served=1
            break
        fi
        if ! kill -0 "$program_pid" 2>/dev/null; then
            echo "idle-cpu: the program ended: $(tail -n 1 "$settings/program.log")" >&2
            exit 1
        fi
        sleep 0.2
    done
    if [ "$served" != 1 ]; then
        echo "idle-cpu: the program did not serve its socket: $(tail -n 1 "$settings/client.log")" >&2
        exit 1
    fi
    for k in $(seq 2 "$windows"); do
        if ! "$client" Harlune.GenWindows NewSpectrumWindow "Idle$k" >/dev/null \
            2>>"$settings/client.log"; then
            echo "idle-cpu: window $k was not opened: $(tail -n 1 "$settings/client.log")" >&2
            exit 1
        fi
    done
    sleep "$settle"
    read -r u0 s0 < <(process_ticks "$program_pid")
    w0="$(gui_switches "$program_pid")"
    load_start="$(load1)"
    sleep "$seconds"
    read -r u1 s1 < <(process_ticks "$program_pid")
    w1="$(gui_switches "$program_pid")"
    load_end="$(load1)"
    kill "$program_pid"
    wait "$program_pid" 2>/dev/null || true
    program_pid=""
    awk -v w="$windows" -v s="$seconds" -v t="$ticks" -v u="$((u1 - u0))" -v k="$((s1 - s0))" \
        -v g="$((w1 - w0))" -v a="$load_start" -v b="$load_end" 'BEGIN {
            printf "windows=%d seconds=%d cpu_pct=%.2f utime_s=%.2f stime_s=%.2f", \
                w, s, (u + k) / t / s * 100, u / t, k / t
            printf " gui_wakeups_per_s=%.1f load=%s/%s\n", g / s, a, b
        }'
done
