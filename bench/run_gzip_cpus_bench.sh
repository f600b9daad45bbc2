#!/usr/bin/env bash
# A gzipped registry zone and gzipped text through velkarn-cli filter on 1, 2
# and 4 CPUs (taskset), each against one thread (VELKARN_FILTER_THREADS=0) on
# the same CPUs and, where given, against another build's velkarn-cli (the
# baseline: e.g. the tree before the inflating moved to a thread of its own),
# in one run, interleaved, RUNS times each; medians. Every output must be the
# one-thread run's byte for byte.
#
#   zone.gz  bench/tools/make_registry_zones OWNERS (full owner names, tabs,
#            NS, DS and glue), gzip -6, read with --zone-owners delegations
#   text.gz  the zone's delegated owners one a line, gzip -6
#
# usage: bench/run_gzip_cpus_bench.sh [BUILD_DIR] [OWNERS] [RUNS] [CPUS] [BASE_BUILD]
#   BUILD_DIR   the build tree with velkarn-cli and bench/make_registry_zones (default: build)
#   OWNERS      owners of the zone (default: 10000000)
#   RUNS        runs of each (default: 3)
#   CPUS        the CPUs to use, first ones first (default: 0-6; 4 of them are used)
#   BASE_BUILD  a build tree whose velkarn-cli is the baseline (default: none)
# DATA=DIR keeps the generated files there between runs (default: a temporary folder).
set -euo pipefail

root=$(cd "$(dirname "${BASH_SOURCE[0]}")/.." && pwd)
build=${1:-$root/build}
owners=${2:-10000000}
runs=${3:-3}
cpus=${4:-0-6}
base=${5:-}
cli=$build/velkarn-cli
for f in "$cli" "$build/bench/make_registry_zones" ${base:+"$base/velkarn-cli"}; do
    [[ -x $f ]] || { echo "run_gzip_cpus_bench: $f is missing; build first" >&2; exit 1; }
done
[[ -x /usr/bin/time ]] || { echo "run_gzip_cpus_bench: /usr/bin/time is missing (Debian package 'time')" >&2; exit 1; }
export LC_ALL=C
work=$(mktemp -d "${TMPDIR:-/tmp}/velkarn-gzip-cpus.XXXXXX")
trap 'rm -rf "$work"' EXIT
data=${DATA:-$work}
mkdir -p "$data"

# The CPUs of the set, one a line.
mapfile -t set < <(echo "$cpus" | tr ',' '\n' | awk -F- '{ if (NF == 2) for (i = $1; i <= $2; i++) print i; else print $1 }')
(( ${#set[@]} >= 4 )) || { echo "run_gzip_cpus_bench: CPUS must hold at least 4 CPUs" >&2; exit 1; }
first() { local IFS=,; echo "${set[*]:0:$1}"; }

zone=$data/zone-$owners.gz
text=$data/text-$owners.gz
if [[ ! -s $zone || ! -s $text ]]; then
    "$build/bench/make_registry_zones" "$owners" /dev/null "$work/zone.txt"
    gzip -6 -c "$work/zone.txt" > "$zone"
    awk -F'\t' '$4 == "ns" && $1 != prev { prev = $1; sub(/\.$/, "", $1); print $1 }' "$work/zone.txt" |
        gzip -6 -c > "$text"
    rm -f "$work/zone.txt"
fi
printf '\0\0\0\0\377\377\377\377%.0s' 1 2 3 > "$work/empty.flt"
echo "$(nproc) CPUs here, using $(first 4) (load $(cut -d' ' -f1-3 /proc/loadavg))"
echo "zone.gz $(du -h "$zone" | cut -f1), text.gz $(du -h "$text" | cut -f1)"

declare -A args=(
    [zone.gz]="--zone-owners delegations $zone"
    [text.gz]="$text"
)
# A case: its name, the CPUs it may use, the thread setting (- for the
# default), and the velkarn-cli.
cases=()
for n in 1 2 4; do
    cases+=("one-$n $n 0 $cli" "this-$n $n - $cli")
    [[ -n $base ]] && cases+=("base-$n $n - $base/velkarn-cli")
done
: > "$work/results"
for ((r = 1; r <= runs; r++)); do
    echo "run $r of $runs"
    for form in zone.gz text.gz; do
        for c in "${cases[@]}"; do
            read -r name n threads bin <<< "$c"
            env=()
            [[ $threads != - ]] && env=(VELKARN_FILTER_THREADS="$threads")
            # shellcheck disable=SC2086
            env "${env[@]}" /usr/bin/time -f '%e %U %S %M' -o "$work/time" taskset -c "$(first "$n")" \
                "$bin" filter --defaults --words "$work/empty.flt" ${args[$form]} > "$work/out"
            read -r wall user sys rss < "$work/time"
            echo "$form $name $wall $(awk -v u="$user" -v s="$sys" 'BEGIN { printf "%.2f", u + s }') $rss" >> "$work/results"
            if [[ ! -f $work/$form.want ]]; then
                mv "$work/out" "$work/$form.want"
            else
                cmp -s "$work/$form.want" "$work/out" || { echo "run_gzip_cpus_bench: $form $name DIFFERS" >&2; exit 1; }
            fi
            printf '  %-8s %-7s %6.2f s wall %6.2f s cpu %7d KB peak\n' "$form" "$name" "$wall" \
                "$(tail -1 "$work/results" | cut -d' ' -f4)" "$rss"
        done
    done
done
echo "outputs: identical ($(wc -l < "$work/zone.gz.want") names from the zone, $(wc -l < "$work/text.gz.want") from the text)"
median() {
    awk -v f="$1" -v c="$2" -v k="$3" 'BEGIN { n = 0 } $1 == f && $2 == c { v[n++] = $k }
        END { for (i = 0; i < n; i++) for (j = i + 1; j < n; j++) if (v[j] < v[i]) { x = v[i]; v[i] = v[j]; v[j] = x }
              printf "%.2f", (n % 2) ? v[int(n / 2)] : (v[n / 2 - 1] + v[n / 2]) / 2 }' "$work/results"
}
ratio() { awk -v a="$1" -v b="$2" 'BEGIN { printf "%.2fx", (b > 0 ? a / b : 0) }'; }
printf '\n%-8s %4s %9s %9s %9s %12s %12s\n' form CPUs "one thr." this base "one / this" "base / this"
for form in zone.gz text.gz; do
    for n in 1 2 4; do
        one=$(median "$form" "one-$n" 3)
        this=$(median "$form" "this-$n" 3)
        if [[ -n $base ]]; then
            b=$(median "$form" "base-$n" 3)
            printf '%-8s %4s %7s s %7s s %7s s %12s %12s\n' "$form" "$n" "$one" "$this" "$b" "$(ratio "$one" "$this")" "$(ratio "$b" "$this")"
        else
            printf '%-8s %4s %7s s %7s s %9s %12s %12s\n' "$form" "$n" "$one" "$this" - "$(ratio "$one" "$this")" -
        fi
    done
done
