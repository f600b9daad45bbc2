#!/usr/bin/env bash
# The input forms users have, against the same names as plain text, end to
# end with velkarn-cli filter --defaults, each form in turn RUNS times:
#
#   text        one name a line
#   zone.gz     a registry's zone as registries publish it, gzipped: full
#               owners, tabs, lower-case class and type, two NS records an
#               owner and glue for every tenth (read as a zone by its content;
#               with --zone-owners delegations, so the glue gives nothing)
#   hosts       a hosts file: "0.0.0.0 name", a comment every 100 lines
#   csv         a registrar's CSV with a header and quoted cells
#               (--column domain)
#
# Every form must give the text's output byte for byte. It prints the median
# wall and CPU time of each and its time over the text's.
#
# usage: bench/run_inputs_bench.sh [BUILD_DIR] [COUNT] [RUNS]
#   BUILD_DIR  the build tree with velkarn-cli and bench/make_corpus (default: build)
#   COUNT      names (default: 10000000)
#   RUNS       runs of each (default: 3)
set -euo pipefail

root=$(cd "$(dirname "${BASH_SOURCE[0]}")/.." && pwd)
build=${1:-$root/build}
count=${2:-10000000}
runs=${3:-3}
cli=$build/velkarn-cli
for f in "$cli" "$build/bench/make_corpus"; do
    [[ -x $f ]] || { echo "run_inputs_bench: $f is missing; build first" >&2; exit 1; }
done
[[ -x /usr/bin/time ]] || { echo "run_inputs_bench: /usr/bin/time is missing (Debian package 'time')" >&2; exit 1; }
export LC_ALL=C
work=$(mktemp -d "${TMPDIR:-/tmp}/velkarn-inputs-bench.XXXXXX")
trap 'rm -rf "$work"' EXIT

echo "$(nproc) CPUs (load $(cut -d' ' -f1-3 /proc/loadavg))"
# Names as a zone holds them: cleaned and lower-cased, each once, so that
# every form gives the same names to the same filter.
"$build/bench/make_corpus" "$count" lines | tr 'A-Z' 'a-z' |
    awk '{ sub(/^http:\/\//, ""); sub(/^www\./, ""); gsub(/\//, ""); sub(/\.$/, "") }
         index($0, ".") > 1 && !seen[$0]++' > "$work/text"
names=$(wc -l < "$work/text")
awk 'BEGIN { OFS = "\t" }
     { print $0 ".", 172800, "in", "ns", "ns1.example-dns.net."
       print $0 ".", 172800, "in", "ns", "ns2.example-dns.net."
       if (NR % 10 == 0) print "ns1." $0 ".", 172800, "in", "a", "192.0.2." (NR % 250) }' \
    "$work/text" | gzip -1 > "$work/zone.gz"
awk '{ if (NR % 100 == 1) print "# blocked hosts"; print "0.0.0.0 " $0 }' "$work/text" > "$work/hosts"
awk 'BEGIN { print "\"domain\",\"price\",\"expires\"" }
     { printf "\"%s\",\"%d.00\",\"2027-01-%02d\"\n", $0, NR % 500, NR % 28 + 1 }' "$work/text" > "$work/csv"
echo "names: $names; text $(du -h "$work/text" | cut -f1), zone.gz $(du -h "$work/zone.gz" | cut -f1), hosts $(du -h "$work/hosts" | cut -f1), csv $(du -h "$work/csv" | cut -f1)"
printf '\0\0\0\0\377\377\377\377%.0s' 1 2 3 > "$work/empty.flt"

declare -A args=(
    [text]="$work/text"
    [zone.gz]="--zone-owners delegations $work/zone.gz"
    [hosts]="$work/hosts"
    [csv]="--column domain $work/csv"
)
forms=(text zone.gz hosts csv)
: > "$work/results"
for ((r = 1; r <= runs; r++)); do
    echo "run $r of $runs"
    for form in "${forms[@]}"; do
        # shellcheck disable=SC2086
        /usr/bin/time -f '%e %U %S' -o "$work/time" \
            "$cli" filter --defaults --words "$work/empty.flt" ${args[$form]} > "$work/$form.out"
        read -r wall user sys < "$work/time"
        cpu=$(awk -v u="$user" -v s="$sys" 'BEGIN { printf "%.2f", u + s }')
        echo "$form $wall $cpu" >> "$work/results"
        printf '  %-8s %7.2f s wall %7.2f s cpu %9d names\n' "$form" "$wall" "$cpu" "$(wc -l < "$work/$form.out")"
        cmp -s "$work/text.out" "$work/$form.out" || { echo "run_inputs_bench: $form DIFFERS from the text's output" >&2; exit 1; }
    done
done
echo "outputs: identical"
median() {
    awk -v f="$1" -v k="$2" 'BEGIN { n = 0 } $1 == f { v[n++] = $k }
        END { for (i = 0; i < n; i++) for (j = i + 1; j < n; j++) if (v[j] < v[i]) { x = v[i]; v[i] = v[j]; v[j] = x }
              printf "%.2f", (n % 2) ? v[int(n / 2)] : (v[n / 2 - 1] + v[n / 2]) / 2 }' "$work/results"
}
t=$(median text 2)
printf '\n%-8s %8s %8s %10s\n' form wall cpu "over text"
for form in "${forms[@]}"; do
    w=$(median "$form" 2)
    printf '%-8s %6.2f s %6.2f s %9.2fx\n' "$form" "$w" "$(median "$form" 3)" "$(awk -v a="$w" -v b="$t" 'BEGIN { print (b > 0 ? a / b : 0) }')"
done
