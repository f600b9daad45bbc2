#!/usr/bin/env bash
# A gzipped zone-like corpus (bench/tools/make_zone) streamed end to end
# through `velkarn-cli filter --zone` with the default settings, against an
# independent pipeline doing the same work: zcat | mawk owner extraction
# (bench/zone_owners.awk) | mawk -f bench/filter.awk. The two outputs must be
# byte-identical. For each size it prints both wall times, their ratio, and
# the peak resident memory of each (/usr/bin/time -v), beside the input and
# output sizes: velkarn-cli's peak grows with the output list, not the input.
#
# usage: bench/run_zone_bench.sh [BUILD_DIR] [LINES...]
#   BUILD_DIR  the build tree with velkarn-cli and bench/make_zone (default: build)
#   LINES      zone lines of each corpus (default: 16000000); e.g. 16000000 160000000
# The corpora are generated once and kept in BUILD_DIR/bench-data (about
# 12 bytes a line gzipped); delete them there to get the space back.
set -euo pipefail

root=$(cd "$(dirname "${BASH_SOURCE[0]}")/.." && pwd)
build=${1:-$root/build}
shift || true
sizes=("$@")
((${#sizes[@]})) || sizes=(16000000)

cli=$build/velkarn-cli
make_zone=$build/bench/make_zone
for f in "$cli" "$make_zone"; do
    [[ -x $f ]] || { echo "run_zone_bench: $f is missing; build first" >&2; exit 1; }
done
[[ -x /usr/bin/time ]] || { echo "run_zone_bench: /usr/bin/time is missing (Debian package 'time')" >&2; exit 1; }
command -v mawk > /dev/null || { echo "run_zone_bench: mawk is missing" >&2; exit 1; }

data=$build/bench-data
mkdir -p "$data"
work=$(mktemp -d "${TMPDIR:-/tmp}/velkarn-zone-bench.XXXXXX")
trap 'rm -rf "$work"' EXIT
printf '\0\0\0\0\377\377\377\377%.0s' 1 2 3 > "$work/empty.flt"

# measure OUTPUT COMMAND...: runs it, sets secs and rss (KB).
measure() {
    local out=$1
    shift
    LC_ALL=C /usr/bin/time -v -o "$work/time.txt" "$@" > "$out" 2> "$work/err.txt"
    local wall
    wall=$(sed -n 's/.*Elapsed (wall clock) time (h:mm:ss or m:ss): //p' "$work/time.txt")
    secs=$(echo "$wall" | mawk -F: '{ s = 0; for (i = 1; i <= NF; i++) s = s * 60 + $i; print s }')
    rss=$(sed -n 's/.*Maximum resident set size (kbytes): //p' "$work/time.txt")
}

for lines in "${sizes[@]}"; do
    zone=$data/zone-$lines-seed1.gz
    if [[ ! -s $zone ]]; then
        echo "generating $zone"
        "$make_zone" "$lines" 1 > "$zone.part"
        mv "$zone.part" "$zone"
    fi
    echo "== $lines zone lines: $(du -h "$zone" | cut -f1) gzipped"

    measure "$work/awk.out" bash -c 'zcat "$1" | mawk -f "$2" | mawk -f "$3"' _ "$zone" \
        "$root/bench/zone_owners.awk" "$root/bench/filter.awk"
    awk_secs=$secs awk_rss=$rss
    measure "$work/cli.out" "$cli" filter --defaults --words "$work/empty.flt" --zone --stats "$zone"
    cli_secs=$secs cli_rss=$rss
    read_names=$(sed -n 's/^names read: //p' "$work/err.txt")

    if ! cmp -s "$work/awk.out" "$work/cli.out"; then
        echo "output: DIFFERS (awk $(wc -l < "$work/awk.out"), velkarn-cli $(wc -l < "$work/cli.out") names)"
        exit 1
    fi
    out_names=$(wc -l < "$work/cli.out")
    out_bytes=$(wc -c < "$work/cli.out")
    echo "input: $read_names owner names; output: identical, $out_names names ($((out_bytes / 1024)) KB of text)"
    printf '  %-40s %8.2f s %10d KB peak\n' "zcat | mawk owners | mawk filter" "$awk_secs" "$awk_rss"
    printf '  %-40s %8.2f s %10d KB peak\n' "velkarn-cli filter --zone" "$cli_secs" "$cli_rss"
    mawk -v a="$awk_secs" -v c="$cli_secs" -v r="$cli_rss" -v n="$out_names" 'BEGIN {
        printf "  ratio: velkarn-cli is %.2fx as fast; its peak is %.0f bytes per output name\n", a / c, r * 1024 / n }'
done
