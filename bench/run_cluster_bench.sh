#!/usr/bin/env bash
# One machine's `velkarn-cli filter` against the same filter as a Dask job
# (cluster/velkarn_dask.py) on a local cluster of one worker a CPU, over the
# same generated names cut into files (the corpus of bench/Corpus.h, about
# one name in ten repeating an earlier one in other case, so duplicates meet
# across files). Both run on the same CPUs, in turn, with the default
# settings and no word lists; the outputs must be byte-identical. Prints both
# wall times and their ratio, the job's time per stage (its --timings line)
# and the peak memory of each: one process for velkarn-cli, the sum over the
# job's process tree (driver, scheduler, workers, the velkarn-cli processes
# they run), sampled every 0.2 s.
#
# usage: bench/run_cluster_bench.sh [BUILD_DIR] [NAMES] [FILES] [JOB OPTIONS...]
#   BUILD_DIR    the build tree with velkarn-cli and bench/make_corpus (default: build)
#   NAMES        names in all (default: 50000000)
#   FILES        files they are cut into (default: 16)
#   JOB OPTIONS  more options of velkarn_dask.py, e.g. --block-size 16777216
# Run it on the CPUs you mean, e.g. `taskset -c 0-6 bench/run_cluster_bench.sh`:
# the job starts as many workers as the CPUs it may use. The files are made
# once and kept in $VELKARN_BENCH_DATA (default: /work/bench-data), about 14
# bytes a name; delete them there to get the space back.
set -euo pipefail

root=$(cd "$(dirname "${BASH_SOURCE[0]}")/.." && pwd)
build=${1:-$root/build}
names=${2:-50000000}
files=${3:-16}
shift 3 || shift $#
job_options=("$@")

cli=$build/velkarn-cli
make_corpus=$build/bench/make_corpus
for f in "$cli" "$make_corpus"; do
    [[ -x $f ]] || { echo "run_cluster_bench: $f is missing; build first" >&2; exit 1; }
done
[[ -x /usr/bin/python3 ]] && /usr/bin/python3 -c 'import distributed' 2> /dev/null ||
    { echo "run_cluster_bench: Debian's python3-distributed is missing" >&2; exit 1; }
command -v mawk > /dev/null || { echo "run_cluster_bench: mawk is missing" >&2; exit 1; }

workers=$(nproc)
data=${VELKARN_BENCH_DATA:-/work/bench-data}/cluster-$names-$files
if [[ ! -s $data/done ]]; then
    echo "generating $names names in $files files under $data"
    rm -rf "$data"
    mkdir -p "$data"
    "$make_corpus" "$names" lines > "$data/all.txt"
    (cd "$data" && split -n "l/$files" -d -a 2 --additional-suffix=.txt all.txt part- && rm all.txt)
    ls "$data" > "$data/done"
fi
inputs=("$data"/part-*.txt)

work=$(mktemp -d "${TMPDIR:-/tmp}/velkarn-cluster-bench.XXXXXX")
trap 'rm -rf "$work"' EXIT
printf '\0\0\0\0\377\377\377\377%.0s' 1 2 3 > "$work/empty.flt"
options=(--defaults --words "$work/empty.flt")

now() { date +%s.%N; }

# measure OUTPUT ERRORS COMMAND...: runs it in a session of its own, sets secs
# and peak (KB, the most its processes held at once).
measure() {
    local out=$1 err=$2
    shift 2
    local t0 t1 sid most=0 sum
    t0=$(now)
    setsid "$@" > "$out" 2> "$err" &
    sid=$!
    while kill -0 "$sid" 2> /dev/null; do
        # ps fails once the session has ended between the two looks.
        sum=$({ ps -o rss= -s "$sid" 2> /dev/null || true; } | mawk '{ s += $1 } END { print s + 0 }')
        ((sum > most)) && most=$sum
        sleep 0.2
    done
    wait "$sid" || { echo "run_cluster_bench: failed: $*" >&2; cat "$err" >&2; exit 1; }
    t1=$(now)
    secs=$(mawk -v a="$t0" -v b="$t1" 'BEGIN { printf "%.2f", b - a }')
    peak=$most
}

echo "== $names names in $files files ($(du -ch "${inputs[@]}" | tail -1 | cut -f1)), $workers CPUs"
measure "$work/one.out" "$work/one.err" "$cli" filter "${options[@]}" "${inputs[@]}"
one_secs=$secs one_peak=$peak
measure "$work/job.out" "$work/job.err" /usr/bin/python3 "$root/cluster/velkarn_dask.py" \
    --local "$workers" --cli "$cli" --timings "${job_options[@]}" filter "${options[@]}" "${inputs[@]}"
job_secs=$secs job_peak=$peak

if ! cmp -s "$work/one.out" "$work/job.out"; then
    echo "output: DIFFERS (one machine $(wc -l < "$work/one.out"), job $(wc -l < "$work/job.out") names)"
    exit 1
fi
echo "output: identical, $(wc -l < "$work/one.out") names"
printf '  %-44s %8.2f s %10d KB peak\n' "velkarn-cli filter (one machine)" "$one_secs" "$one_peak"
printf '  %-44s %8.2f s %10d KB peak\n' "velkarn_dask.py --local $workers" "$job_secs" "$job_peak"
sed -n 's/^velkarn_dask.py: /  job stages: /p' "$work/job.err"
mawk -v a="$one_secs" -v b="$job_secs" 'BEGIN {
    printf "  ratio: the job takes %.2fx the time of one velkarn-cli filter\n", b / a }'
