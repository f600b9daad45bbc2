#!/usr/bin/env bash
# The run's default thread count on a few CPUs of a larger machine: a CPU
# set given to taskset (a container's or a CI runner's share), against the
# counts it could have chosen, all run in turn RUNS times each on the same
# set so that all see the same load:
#
#   cli          velkarn-cli filter with its default threads (sized from the
#                CPUs the process may use: one worker a CPU but one, beside
#                the reading thread)
#   cli-w1       one worker thread beside the reading thread
#                (VELKARN_FILTER_THREADS=1)
#   cli-1        everything on one thread (VELKARN_FILTER_THREADS=0)
#   cli-machine  the workers a count of the machine's CPUs would give
#                (min(CPUs - 1, 16)), what the run chose before it looked
#                at the affinity mask
#   window       the window's run (bench/filter_driver) with its defaults
#   window-w1    the same with one worker
#   window-1     the same on one thread
#
# It prints the CPU set, the CPUs the machine has, the median wall time with
# the spread and the median CPU time of each, and the ratios of the medians
# to cli-w1 and cli-1. Every output must be the same. Fails when the default
# is slower than one worker by more than SLACK (default 1.05: 5%), on the
# command line or in the window's run.
#
# usage: bench/run_cpus_bench.sh [BUILD_DIR] [COUNT] [RUNS] [CPUS]
#   BUILD_DIR  the build tree with velkarn-cli, bench/make_corpus and
#              bench/filter_driver (default: build)
#   COUNT      names in the corpus (default: 24000000)
#   RUNS       runs of each (default: 5)
#   CPUS       the CPU set, as taskset -c takes it (default: 0,1)
set -euo pipefail

root=$(cd "$(dirname "${BASH_SOURCE[0]}")/.." && pwd)
build=${1:-$root/build}
names=${2:-24000000}
runs=${3:-5}
cpus=${4:-0,1}
slack=${SLACK:-1.05}

cli=$build/velkarn-cli
make_corpus=$build/bench/make_corpus
driver=$build/bench/filter_driver
for f in "$cli" "$make_corpus" "$driver"; do
    [[ -x $f ]] || { echo "run_cpus_bench: $f is missing; build first" >&2; exit 1; }
done
[[ -x /usr/bin/time ]] || { echo "run_cpus_bench: /usr/bin/time is missing (Debian package 'time')" >&2; exit 1; }
command -v taskset > /dev/null || { echo "run_cpus_bench: taskset is missing" >&2; exit 1; }

work=$(mktemp -d "${TMPDIR:-/tmp}/velkarn-cpus-bench.XXXXXX")
trap 'rm -rf "$work"' EXIT

machine=$(getconf _NPROCESSORS_ONLN)
allowed=$(taskset -c "$cpus" nproc)
machine_workers=$((machine - 1 < 16 ? machine - 1 : 16))
echo "CPU set $cpus: $allowed of the machine's $machine CPUs (load $(cut -d' ' -f1-3 /proc/loadavg))"
echo "corpus: $names names, one per line"
"$make_corpus" "$names" lines > "$work/corpus.txt"
printf '\0\0\0\0\377\377\377\377%.0s' 1 2 3 > "$work/empty.flt"

# measure LABEL OUTPUT THREADS: appends "LABEL WALL CPU" to results; THREADS
# empty for the default.
measure() {
    local label=$1 out=$2 threads=$3
    local envs=(env -u VELKARN_FILTER_THREADS)
    [[ -n $threads ]] && envs=(env VELKARN_FILTER_THREADS="$threads")
    local cmd
    if [[ $label == window* ]]; then
        cmd=("$driver" "$work/corpus.txt" "$work/window.out")
    else
        cmd=("$cli" filter --defaults --words "$work/empty.flt" "$work/corpus.txt")
    fi
    local t0 t1 user sys rss wall
    t0=$(date +%s.%N)
    "${envs[@]}" taskset -c "$cpus" /usr/bin/time -f '%U %S %M' -o "$work/time.txt" \
        "${cmd[@]}" > "$out"
    t1=$(date +%s.%N)
    read -r user sys rss < "$work/time.txt"
    wall=$(awk -v a="$t0" -v b="$t1" 'BEGIN { printf "%.3f", b - a }')
    # filter_driver prints the time of the run itself ("run S s").
    [[ $label == window* ]] && wall=$(sed -n 's/.*run \([0-9.]*\) s.*/\1/p' "$out")
    local cpu
    cpu=$(awk -v u="$user" -v s="$sys" 'BEGIN { printf "%.2f", u + s }')
    echo "$label $wall $cpu" >> "$work/results.txt"
    printf '  %-12s %8.3f s  cpu %7.2f s\n' "$label" "$wall" "$cpu"
}
same() {
    cmp -s "$work/$1" "$work/$2" || { echo "run_cpus_bench: $2 DIFFERS from $1" >&2; exit 1; }
}

: > "$work/results.txt"
# The contenders: label and thread count ("" for the default). Each round
# takes them in another order (a stride through the list of seven), so that
# none always follows the same other: a run right after a large one pays for
# the memory that one left behind (seen: the first import and run after a
# 14-thread run half again as long).
contenders=("cli-1 0" "cli " "cli-w1 1" "cli-machine $machine_workers" "window " "window-w1 1"
    "window-1 0")
for ((r = 1; r <= runs; r++)); do
    echo "run $r of $runs"
    for ((k = 0; k < ${#contenders[@]}; k++)); do
        n=${#contenders[@]}
        read -r label threads <<< "${contenders[$(((k * ((r - 1) % (n - 1) + 1) + r) % n))]}" || true
        if [[ $label == window* ]]; then
            measure "$label" "$work/driver.txt" "${threads:-}"
            cp "$work/window.out" "$work/$label.list"
        else
            measure "$label" "$work/$label.out" "${threads:-}"
        fi
    done
    for label in cli cli-w1 cli-machine; do same cli-1.out "$label.out"; done
    for label in window window-w1 window-1; do same cli-1.out "$label.list"; done
done
echo "outputs: identical, $(wc -l < "$work/cli-1.out") names"

summary() {
    awk -v label="$1" '
        function median(a, n,    i, j, x) {
            for (i = 0; i < n; i++) for (j = i + 1; j < n; j++) if (a[j] < a[i]) { x = a[i]; a[i] = a[j]; a[j] = x }
            return (n % 2) ? a[int(n / 2)] : (a[n / 2 - 1] + a[n / 2]) / 2
        }
        BEGIN { n = 0 }
        $1 == label { t[n] = $2; c[n] = $3; n++ }
        END {
            lo = t[0]; hi = t[0]
            for (i = 1; i < n; i++) { if (t[i] < lo) lo = t[i]; if (t[i] > hi) hi = t[i] }
            printf "%.3f %.3f %.3f %.2f\n", median(t, n), lo, hi, median(c, n)
        }' "$work/results.txt"
}
declare -A wall
echo
printf '%-12s %9s %19s %9s\n' "" "median" "spread" "cpu"
for label in cli cli-w1 cli-1 cli-machine window window-w1 window-1; do
    read -r med lo hi c < <(summary "$label")
    wall[$label]=$med
    printf '%-12s %7.3f s  (%6.3f - %6.3f s) %7.2f s\n' "$label" "$med" "$lo" "$hi" "$c"
done
ratio() { awk -v a="$1" -v b="$2" 'BEGIN { printf "%.2f", (b > 0 ? a / b : 0) }'; }
echo
echo "on $allowed CPUs ($cpus of $machine):"
echo "  default against one worker:        $(ratio "${wall[cli-w1]}" "${wall[cli]}")x (window's run $(ratio "${wall[window-w1]}" "${wall[window]}")x)"
echo "  default against one thread:        $(ratio "${wall[cli-1]}" "${wall[cli]}")x (window's run $(ratio "${wall[window-1]}" "${wall[window]}")x)"
echo "  $machine_workers workers (the machine's count) against one worker: $(ratio "${wall[cli-w1]}" "${wall[cli-machine]}")x"
fail=0
for pair in "cli cli-w1" "window window-w1"; do
    read -r a b <<< "$pair"
    if awk -v a="${wall[$a]}" -v b="${wall[$b]}" -v s="$slack" 'BEGIN { exit !(a > b * s) }'; then
        echo "run_cpus_bench: $a is slower than $b" >&2
        fail=1
    fi
done
exit $fail
