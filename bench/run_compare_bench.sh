#!/usr/bin/env bash
# New and dropped names between two snapshots of a zone: velkarn-cli's
# --reject-list against the two usual shell pipelines, in one run:
#   comm -13 <(sort -u old) <(sort -u new)             (LC_ALL=C)
#   mawk 'NR==FNR{seen[$0];next} !($0 in seen)' old new
# The snapshots are generated clean (lower case, one name a line, no
# duplicates), so the three give the same names; the outputs are checked
# as sorted sets. Prints the times, the ratios and velkarn-cli's peak memory
# per reference name (/usr/bin/time -f %M over the names of the list).
#
# usage: bench/run_compare_bench.sh [BUILD_DIR] [COUNT]
#   BUILD_DIR  the build tree with velkarn-cli (default: build)
#   COUNT      names in each snapshot (default: 10000000)
set -euo pipefail

here=$(cd "$(dirname "$0")" && pwd)
build=${1:-$here/../build}
count=${2:-10000000}
cli="$build/velkarn-cli"
[[ -x "$cli" ]] || { echo "missing $cli (build velkarn-cli first)" >&2; exit 2; }
command -v mawk >/dev/null || { echo "mawk not found" >&2; exit 2; }
[[ -x /usr/bin/time ]] || { echo "/usr/bin/time not found" >&2; exit 2; }

work=$(mktemp -d)
trap 'rm -rf "$work"' EXIT
now() { date +%s.%N; }
export LC_ALL=C

# Name i is a few pseudo-random letters, i in base 35 (so every name is
# distinct) and an extension. No 'w' anywhere: "www." inside a name would be
# removed by the cleaning, and the pipelines would then differ by design. Yesterday holds names 0..count-1; today drops
# every hundredth of them and adds count/100 names after them.
mawk -v n="$count" -v old="$work/old.txt" -v new="$work/new.txt" 'BEGIN {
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
echo "snapshots: yesterday $(wc -l < "$work/old.txt") names ($(wc -c < "$work/old.txt") bytes), today $(wc -l < "$work/new.txt") names"

# Every name passes the other tests, so only the list decides.
ours=("$cli" filter --defaults --min 1 --max 255 --ignore-chars "")
cpu() { /usr/bin/time -f '%e %U %S %M' -o "$1" "${@:2}"; }

run_case() {  # label, reference file, input file
    local label=$1 ref=$2 in=$3
    local t0 t1 t2 t3
    t0=$(now)
    comm -13 <(sort -u "$ref") <(sort -u "$in") > "$work/comm.txt"
    t1=$(now)
    mawk 'NR==FNR{seen[$0];next} !($0 in seen)' "$ref" "$in" > "$work/awk.txt"
    t2=$(now)
    cpu "$work/ours.time" "${ours[@]}" --reject-list "$ref" "$in" > "$work/ours.txt"
    t3=$(now)
    sort "$work/awk.txt" > "$work/awk.sorted"
    sort "$work/ours.txt" > "$work/ours.sorted"
    if ! cmp -s "$work/awk.sorted" "$work/ours.sorted" || ! cmp -s "$work/awk.sorted" "$work/comm.txt"; then
        echo "FAIL ($label): outputs differ" >&2
        wc -l "$work/comm.txt" "$work/awk.txt" "$work/ours.txt" >&2
        exit 1
    fi
    local names peak
    names=$(wc -l < "$ref")
    read -r _ _ _ peak < "$work/ours.time"
    mawk -v l="$label" -v a="$t0" -v b="$t1" -v c="$t2" -v e="$t3" -v out="$(wc -l < "$work/ours.txt")" \
         -v kb="$peak" -v names="$names" 'BEGIN {
        comm_s = b - a; awk_s = c - b; ours_s = e - c
        printf "%s: %d names, outputs identical as sets\n", l, out
        printf "  comm/sort -u  %7.3f s\n", comm_s
        printf "  mawk          %7.3f s\n", awk_s
        printf "  velkarn-cli   %7.3f s   %.2fx faster than comm/sort, %.2fx faster than mawk\n", ours_s, comm_s / ours_s, awk_s / ours_s
        printf "  velkarn-cli peak memory %.1f MiB, %.1f bytes per reference name\n", kb / 1024, kb * 1024 / names
    }'
}

run_case "new names (today minus yesterday)" "$work/old.txt" "$work/new.txt"
cp "$work/comm.txt" "$work/new_names.txt"
run_case "dropped names (yesterday minus today)" "$work/new.txt" "$work/old.txt"

# The same with the reference gzipped, as zones are kept.
gzip -1 -c "$work/old.txt" > "$work/old.txt.gz"
t0=$(now)
"${ours[@]}" --reject-list "$work/old.txt.gz" "$work/new.txt" > "$work/gz.txt"
t1=$(now)
sort "$work/gz.txt" | cmp -s - "$work/new_names.txt" || { echo "FAIL: gzipped reference gives other names" >&2; exit 1; }
mawk -v a="$t0" -v b="$t1" 'BEGIN { printf "new names, gzipped reference: velkarn-cli %.3f s\n", b - a }'
