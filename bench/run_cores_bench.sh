#!/usr/bin/env bash
# velkarn-cli on many cores: each work at 1, 2, 4 and 8 CPUs (and all the
# CPUs of the set, when there are more), the default threads against one
# thread (VELKARN_FILTER_THREADS=0) on the same CPUs, in one run; then the
# peers a user would pick instead, on the largest CPU set. The works:
#
#   default   velkarn-cli filter --defaults over COUNT corpus names
#   save      the same with --save-lists (the window's path) over SMALL names;
#             the saved lists file is compared too
#   reject    the new names between two snapshots of SMALL clean names (1%
#             changed): --reject-list yesterday today
#   any       10,000 any words over SMALL corpus names
#
# Peers (skipped, and said so, when not installed):
#   default   mawk -f bench/filter.awk (the same cleaning, tests and order-keeping
#             de-duplication; one thread) and mawk -f bench/clean.awk | sort -u
#             --parallel=N (order lost: compared as a sorted set)
#   reject    comm -13 <(sort -u old) <(sort -u new) and the mawk anti-join
#             (compared as sorted sets)
#   any       mawk -f bench/clean.awk | grep -F -f words | mawk '!seen[$0]++'
#   DuckDB is not a Debian package; it is used only when a duckdb program is
#   on the PATH (never downloaded), and skipped otherwise.
#
# Every contender runs RUNS times, the contenders of a row taking turns in an
# order that rotates from round to round; medians are printed with the number
# of CPUs each row ran on, the ratio against one thread on the same CPUs and
# velkarn-cli's peak memory per output name. Every output (and every saved
# lists file) must be byte for byte one thread's. Fails when the default
# threads are slower than one thread by more than SLACK (default 1.05) on any
# row.
#
# usage: bench/run_cores_bench.sh [BUILD_DIR] [COUNT] [RUNS] [CPUS]
#   BUILD_DIR  the build tree with velkarn-cli, bench/make_corpus and
#              bench/print_keywords (default: build)
#   COUNT      names of the default work (default: 50000000, about 708 MB of corpus names)
#   RUNS       runs of each contender (default: 3)
#   CPUS       the CPU set to take subsets of, as taskset -c takes it
#              (default: the CPUs this shell may use)
# Environment: SMALL (default 10000000), the names of the other works;
# DATA (default: a temporary folder), where the corpora are kept between runs;
# WORKS (default "default save reject any"), the works to run; PEERS=0 skips
# the peers; PEER_RUNS (default RUNS), runs of each peer (mawk takes a minute
# over the default work's names).
set -euo pipefail

root=$(cd "$(dirname "${BASH_SOURCE[0]}")/.." && pwd)
build=${1:-$root/build}
count=${2:-50000000}
runs=${3:-3}
cpuset=${4:-$(taskset -pc $$ | sed 's/.*: //')}
small=${SMALL:-10000000}
works=${WORKS:-default save reject any}
peers=${PEERS:-1}
peer_runs=${PEER_RUNS:-$runs}
slack=${SLACK:-1.05}

cli=$build/velkarn-cli
make_corpus=$build/bench/make_corpus
print_keywords=$build/bench/print_keywords
for f in "$cli" "$make_corpus" "$print_keywords"; do
    [[ -x $f ]] || { echo "run_cores_bench: $f is missing; build first" >&2; exit 2; }
done
for p in taskset mawk; do
    command -v "$p" > /dev/null || { echo "run_cores_bench: $p is missing" >&2; exit 2; }
done
[[ -x /usr/bin/time ]] || { echo "run_cores_bench: /usr/bin/time is missing (Debian package 'time')" >&2; exit 2; }

export LC_ALL=C
work=$(mktemp -d "${TMPDIR:-/tmp}/velkarn-cores-bench.XXXXXX")
trap 'rm -rf "$work"' EXIT
data=${DATA:-$work}
mkdir -p "$data"

# The CPUs of the set, one a line, then the subsets: the first 1, 2, 4 and 8,
# and all of them when there are more.
mapfile -t cpulist < <(python3 -c '
import sys
for part in sys.argv[1].split(","):
    a, _, b = part.partition("-")
    for c in range(int(a), int(b or a) + 1):
        print(c)' "$cpuset")
subsets=()
for n in 1 2 4 8; do
    ((n <= ${#cpulist[@]})) && subsets+=("$(IFS=,; echo "${cpulist[*]:0:n}")")
done
((${#cpulist[@]} > 8)) && subsets+=("$(IFS=,; echo "${cpulist[*]}")")
largest=${subsets[-1]}
echo "CPU set $cpuset: ${#cpulist[@]} CPUs of the machine's $(getconf _NPROCESSORS_ONLN) (load $(cut -d' ' -f1-3 /proc/loadavg))"

# --- Preparation (not timed) -------------------------------------------------
corpus() {  # NAMES -> path of a corpus of that many names
    local f=$data/corpus-$1.txt
    [[ -s $f ]] || "$make_corpus" "$1" lines > "$f"
    echo "$f"
}
big=$(corpus "$count")
little=$(corpus "$small")
echo "corpora: $count names ($(wc -c < "$big") bytes), $small names ($(wc -c < "$little") bytes)"
printf '\0\0\0\0\377\377\377\377%.0s' 1 2 3 > "$work/empty.flt"

# Two snapshots of distinct clean names (as bench/run_compare_bench.sh makes
# them): today drops every hundredth of yesterday's names and adds small/100.
if [[ " $works " == *" reject "* && ! -s $data/old-$small.txt ]]; then
    mawk -v n="$small" -v old="$data/old-$small.txt" -v new="$data/new-$small.txt" 'BEGIN {
        srand(7); split("com net org info shop", ext, " ")
        a = "abcdefghijklmnopqrstuvxyz"; d = "0123456789abcdefghijklmnopqrstuvxyz"
        added = int(n / 100)
        for (i = 0; i < n + added; i++) {
            s = ""; k = 3 + int(rand() * 6)
            for (j = 0; j < k; j++) s = s substr(a, 1 + int(rand() * 25), 1)
            v = i; t = ""
            do { t = substr(d, 1 + v % 35, 1) t; v = int(v / 35) } while (v > 0)
            name = s t "." ext[1 + int(rand() * 5)]
            if (i < n) print name > old
            if (i >= n || i % 100 != 0) print name > new
        }
    }'
fi
old=$data/old-$small.txt
new=$data/new-$small.txt

# 10,000 any words whose "contains" is the any test's verdict on every name
# (see bench/run_words_bench.sh), as a word lists file and for grep.
if [[ " $works " == *" any "* ]]; then
    mawk -f "$root/bench/clean.awk" "$little" > "$work/clean.txt"
    "$print_keywords" any 10000 "$work/clean.txt" > "$work/any.txt" 2> /dev/null
    rm -f "$work/clean.txt"
    mapfile -t any_words < "$work/any.txt"
    "$cli" words --defaults --file "$work/any.flt" add any "${any_words[@]}"
fi

# --- The commands ------------------------------------------------------------
declare -A cmd sorted
defaults="'$cli' filter --defaults --words '$work/empty.flt'"
cmd[default]="$defaults '$big'"
cmd[save]="$defaults --save-lists '$work/@.dta' '$little'"
cmd[reject]="'$cli' filter --defaults --min 1 --max 255 --ignore-chars '' --reject-list '$old' '$new'"
cmd[any]="'$cli' filter --defaults --any-filter --words '$work/any.flt' '$little'"
cmd[default_mawk]="mawk -f '$root/bench/filter.awk' '$big'"
cmd[default_sort]="mawk -f '$root/bench/clean.awk' '$big' | sort -u --parallel=@N -S 1G"
cmd[reject_comm]="comm -13 <(sort -u --parallel=@N -S 1G '$old') <(sort -u --parallel=@N -S 1G '$new')"
cmd[reject_mawk]="mawk 'NR==FNR{seen[\$0];next} !(\$0 in seen)' '$old' '$new'"
cmd[any_pipe]="mawk -f '$root/bench/clean.awk' '$little' | grep -F -f '$work/any.txt' | mawk '!seen[\$0]++'"
sorted[default_sort]=1
sorted[reject_comm]=1
sorted[reject_mawk]=1
if command -v duckdb > /dev/null; then
    cmd[reject_duckdb]="duckdb -csv -noheader -c \"SET threads=@N; SELECT n FROM read_csv('$new', header=false, columns={'n':'VARCHAR'}) ANTI JOIN read_csv('$old', header=false, columns={'n':'VARCHAR'}) USING (n)\""
    sorted[reject_duckdb]=1
    duck=1
else
    duck=0
fi

# measure KEY LABEL CPUS THREADS: one run; appends "KEY LABEL WALL CPU KB" to
# results and leaves the output in $work/KEY.LABEL.out (and the lists file in
# .dta). THREADS empty: the default.
: > "$work/results.txt"
measure() {
    local key=$1 label=$2 cpus=$3 threads=$4
    local n c
    n=$(taskset -c "$cpus" nproc)
    c=${cmd[$key]//@N/$n}
    c=${c//@/$key.$label}
    local envs=(env -u VELKARN_FILTER_THREADS)
    [[ -n $threads ]] && envs=(env VELKARN_FILTER_THREADS="$threads")
    local t0 t1
    t0=$(date +%s.%N)
    "${envs[@]}" taskset -c "$cpus" /usr/bin/time -f '%U %S %M' -o "$work/time.txt" \
        bash -o pipefail -c "$c" > "$work/$key.$label.out"
    t1=$(date +%s.%N)
    local wall user sys kb
    read -r user sys kb < "$work/time.txt"
    wall=$(mawk -v a="$t0" -v b="$t1" 'BEGIN { printf "%.3f", b - a }')
    echo "$key $label $wall $(mawk -v u="$user" -v s="$sys" 'BEGIN { printf "%.2f", u + s }') $kb" \
        >> "$work/results.txt"
}
same() {  # FILE FILE
    cmp -s "$1" "$2" || { echo "run_cores_bench: $(basename "$2") DIFFERS from $(basename "$1")" >&2; exit 1; }
}
median() {  # KEY LABEL FIELD (3 wall, 4 cpu, 5 kb)
    mawk -v k="$1" -v l="$2" -v f="$3" '
        $1 == k && $2 == l { v[n++] = $f }
        END {
            for (i = 0; i < n; i++) for (j = i + 1; j < n; j++) if (v[j] < v[i]) { x = v[i]; v[i] = v[j]; v[j] = x }
            print (n % 2) ? v[int(n / 2)] : (v[n / 2 - 1] + v[n / 2]) / 2
        }' "$work/results.txt"
}
ratio() { mawk -v a="$1" -v b="$2" 'BEGIN { printf "%.2f", (b > 0 ? a / b : 0) }'; }

status=0
printf '%-8s %5s %10s %10s %8s %9s %9s %12s\n' work CPUs "1 thread" default ratio "cpu 1" "cpu def" "bytes/name"
for key in $works; do
    for cpus in "${subsets[@]}"; do
        n=$(taskset -c "$cpus" nproc)
        label_one=one.$n
        label_def=def.$n
        for ((r = 1; r <= runs; r++)); do
            if ((r % 2)); then
                measure "$key" "$label_one" "$cpus" 0
                measure "$key" "$label_def" "$cpus" ""
            else
                measure "$key" "$label_def" "$cpus" ""
                measure "$key" "$label_one" "$cpus" 0
            fi
            same "$work/$key.one.1.out" "$work/$key.$label_def.out"
            ((n == 1)) || same "$work/$key.one.1.out" "$work/$key.$label_one.out"
            if [[ $key == save ]]; then
                same "$work/$key.one.1.dta" "$work/$key.$label_def.dta"
                same "$work/$key.one.1.dta" "$work/$key.$label_one.dta"
            fi
        done
        w1=$(median "$key" "$label_one" 3)
        wd=$(median "$key" "$label_def" 3)
        kb=$(median "$key" "$label_def" 5)
        names=$(wc -l < "$work/$key.one.1.out")
        printf '%-8s %5d %8.3f s %8.3f s %7sx %7.2f s %7.2f s %12.1f\n' "$key" "$n" "$w1" "$wd" \
            "$(ratio "$w1" "$wd")" "$(median "$key" "$label_one" 4)" "$(median "$key" "$label_def" 4)" \
            "$(mawk -v k="$kb" -v n="$names" 'BEGIN { print (n > 0 ? k * 1024 / n : 0) }')"
        if mawk -v a="$wd" -v b="$w1" -v s="$slack" 'BEGIN { exit !(a > b * s) }'; then
            echo "run_cores_bench: $key on $n CPUs: the default is slower than one thread" >&2
            status=1
        fi
        # One thread's on one CPU are what every later row is compared with.
        ((n == 1)) || rm -f "$work/$key.$label_one".* "$work/$key.$label_def".*
    done
done

# --- Peers, on the largest set -----------------------------------------------
((peers)) || exit $status
n=$(taskset -c "$largest" nproc)
echo
echo "peers on $n CPUs ($largest), against velkarn-cli's default there:"
((duck)) || echo "  (DuckDB: no duckdb program on the PATH, skipped)"
command -v grep > /dev/null || echo "  (grep missing: the any words' pipeline skipped)"
for key in $works; do
    case $key in
        default) list=(default_mawk default_sort) ;;
        reject) list=(reject_comm reject_mawk) ;;
        any) list=(any_pipe) ;;
        *) list=() ;;
    esac
    ((duck)) && [[ $key == reject ]] && list+=(reject_duckdb)
    ((${#list[@]})) || continue
    ours=$work/$key.one.1.out
    sort "$ours" > "$work/ours.sorted"
    for peer in "${list[@]}"; do
        for ((r = 1; r <= peer_runs; r++)); do
            measure "$peer" "peer" "$largest" ""
        done
        if [[ -n ${sorted[$peer]:-} ]]; then
            sort "$work/$peer.peer.out" > "$work/peer.sorted"
            same "$work/ours.sorted" "$work/peer.sorted"
        else
            same "$ours" "$work/$peer.peer.out"
        fi
        wp=$(median "$peer" peer 3)
        wd=$(median "$key" "def.$n" 3)
        printf '  %-14s %8.3f s  peak %7.1f MiB  peer / velkarn-cli %sx%s\n' "$peer" "$wp" \
            "$(mawk -v k="$(median "$peer" peer 5)" 'BEGIN { print k / 1024 }')" "$(ratio "$wp" "$wd")" \
            "${sorted[$peer]:+ (same names, order lost)}"
    done
done
exit $status
