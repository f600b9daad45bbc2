#!/usr/bin/env bash
# The owner names velkarn-cli reads from a zone file, against a DNS tool's own
# reading of the same file: a hostile but legal zone is generated (relative and
# absolute owners, $ORIGIN relative and absolute, $TTL, parentheses over
# lines, quoted TXT holding ";", "(" and escaped quotes, "@", blank owners that
# continue the previous one, comments, upper and lower case, delegations with
# glue), and the set of owners of `velkarn-cli split --defaults --zone` is
# compared, ignoring case and the final dot, with each peer found:
#
#   named-compilezone (Debian's bind9-utils)   the zone written out in full
#   ldns-read-zone    (Debian's ldnsutils)     the zone printed record by record
#
# ldns-read-zone takes a relative $ORIGIN as an absolute name (not appended to
# the origin before it, as RFC 1035 and BIND do), so its zone gives every
# $ORIGIN in full. A peer that is not installed is skipped; with none, the
# script says so and exits 0.
#
# usage: bench/check_zone_oracle.sh [BUILD_DIR] [RECORDS] [SEED]
#   BUILD_DIR  the build tree with velkarn-cli (default: build)
#   RECORDS    records in the generated body (default: 20000)
#   SEED       the generator's seed (default: 1)
# Exit status: 0 when every peer found gives the same set, 1 otherwise.
set -euo pipefail

root=$(cd "$(dirname "${BASH_SOURCE[0]}")/.." && pwd)
build=${1:-$root/build}
records=${2:-20000}
seed=${3:-1}
cli=$build/velkarn-cli
[[ -x $cli ]] || { echo "check_zone_oracle: $cli is missing; build first" >&2; exit 1; }
export LC_ALL=C
work=$(mktemp -d "${TMPDIR:-/tmp}/velkarn-zone-oracle.XXXXXX")
trap '[[ -n ${KEEP_WORK:-} ]] || rm -rf "$work"' EXIT

peers=()
command -v named-compilezone >/dev/null && peers+=(named)
command -v ldns-read-zone >/dev/null && peers+=(ldns)
if [[ ${#peers[@]} -eq 0 ]]; then
    echo "check_zone_oracle: neither named-compilezone (bind9-utils) nor ldns-read-zone" \
        "(ldnsutils) is installed; nothing compared"
    exit 0
fi

# generate ZONE BIND(0|1) SEED RECORDS: with BIND set, $ORIGIN may be relative
# and the class may come before the TTL.
generate() {
    /usr/bin/python3 - "$@" <<'PY'
import random, sys

path, relative, seed, count = sys.argv[1], sys.argv[2] == "1", int(sys.argv[3]), int(sys.argv[4])
rnd = random.Random(seed)
apex = "example.com."
out = []

def case(s):
    return "".join(c.upper() if rnd.random() < 0.3 else c for c in s)

def label():
    first = rnd.choice("abcdefghijklmnopqrstuvwxyz")
    rest = "".join(rnd.choice("abcdefghijklmnopqrstuvwxyz0123456789-") for _ in range(rnd.randint(0, 10)))
    return first + rest.rstrip("-")

def cls():
    return rnd.choice(["IN", "in", "In", "iN"])

def typ(t):
    return rnd.choice([t, t.lower()])

def head():
    # [TTL] [class]; the class before the TTL too, as RFC 1035 allows, for
    # BIND's reader (ldns-read-zone takes the TTL first only).
    parts = []
    if rnd.random() < 0.5:
        parts.append(str(rnd.choice([60, 300, 3600, 86400])))
    if rnd.random() < 0.8:
        parts.append(cls())
    if relative and len(parts) == 2 and rnd.random() < 0.3:
        parts.reverse()
    return parts

def sep():
    return rnd.choice(["\t", " ", "  ", " \t"])

def rdata(t):
    if t == "A":
        return "192.0.2.%d" % rnd.randint(1, 254)
    if t == "AAAA":
        return "2001:db8::%x" % rnd.randint(1, 0xffff)
    if t == "MX":
        return "%d %s" % (rnd.randint(0, 50), case(label()))
    if t == "TXT":
        return rnd.choice([
            '"v=spf1 -all; (not a paren"',
            '"semi ; colon" "open ( paren"',
            '"a \\"quoted\\" word; ("',
            '"close ) and ; both ("',
            '( "over"\n\t\t"two lines ; (" )',
        ])
    if t == "DS":
        return "%d 13 2 %064X" % (rnd.randint(1, 65535), rnd.getrandbits(256))
    if t == "SRV":
        return "0 5 5060 %s" % case(label())
    raise ValueError(t)

out.append("; a hostile but legal zone ( with a paren in a comment")
out.append("$TTL 1h")
out.append("$ORIGIN " + case(apex))
out.append("@ IN SOA ns1 hostmaster (\n\t2024010101 ; serial (\n\t3600 ; refresh\n\t900 604800\n\t86400 ) ; minimum")
out.append("\tIN NS ns1")
out.append("\tin ns ns2." + apex)
out.append("ns1 300 IN A 192.0.2.1")
out.append("NS2." + apex.upper() + " 300 in a 192.0.2.2")
out.append("host ( 300 IN\n\tA 192.0.2.3 )")

origin = []  # labels below the apex of the current $ORIGIN
used = set()
for i in range(count):
    r = rnd.random()
    if r < 0.01:
        # a new origin below the apex, relative to the one before or in full
        if relative and origin and rnd.random() < 0.5:
            extra = label()
            out.append("$ORIGIN " + case(extra))
            origin = [extra] + origin
        elif rnd.random() < 0.3:
            out.append("$ORIGIN " + case(apex))
            origin = []
        else:
            origin = [label()]
            out.append("$ORIGIN " + case(".".join(origin) + "." + apex))
        continue
    if r < 0.015:
        out.append("$TTL %d" % rnd.choice([300, 3600, 86400]))
        continue
    if r < 0.03:
        out.append(rnd.choice(["", "; a comment ( that opens", "   ; indented comment"]))
        continue
    form = rnd.random()
    if form < 0.25 and i > 0 and out[-1][:1] not in ("$", ";", ""):
        owner = ""  # the previous owner again
    elif form < 0.3:
        owner = "@"
    elif form < 0.5:
        owner = case(".".join([label()] + origin) + "." + apex)
    else:
        owner = case(label() + rnd.choice(["", "." + label()]))
    if owner == "@" or owner == "":
        t = rnd.choice(["A", "AAAA", "TXT", "MX"])
    else:
        t = rnd.choice(["A", "AAAA", "TXT", "MX", "SRV", "DS", "NS"])
    if t == "NS":
        # a delegation with its glue below it
        glue = "ns1." + owner
        out.append(sep().join([owner] + head() + [typ("NS"), glue]))
        out.append(sep().join([glue] + head() + [typ("A"), rdata("A")]))
        out.append(sep().join([""] + head() + [typ("AAAA"), rdata("AAAA")]))
        continue
    if t == "DS":
        # DS belongs at a delegation: give it its NS too
        out.append(sep().join([owner] + head() + [typ("NS"), "ns.example.net."]))
        out.append(sep().join([""] + head() + [typ("DS"), rdata("DS")]))
        continue
    line = sep().join([owner] + head() + [typ(t), rdata(t)])
    if owner == "" and not line.startswith(("\t", " ")):
        line = "\t" + line
    if rnd.random() < 0.05:
        line += " ; trailing ( comment"
    out.append(line)

with open(path, "w") as f:
    f.write("\n".join(out) + "\n")
PY
}

# owners FILE: lower-cased owner names without the final dot, each once.
norm() {
    tr 'A-Z' 'a-z' | sed 's/\.$//' | sort -u
}

status=0
for peer in "${peers[@]}"; do
    zone=$work/$peer.zone
    if [[ $peer == named ]]; then
        generate "$zone" 1 "$seed" "$records"
        if ! named-compilezone -q -k ignore -n ignore -i none -s full -o "$work/$peer.out" \
            example.com "$zone" >"$work/$peer.err" 2>&1; then
            echo "named-compilezone refused the zone:"; cat "$work/$peer.err"; exit 1
        fi
        # owner TTL class type data, the owner in the first column
        awk '{ print $1 }' "$work/$peer.out" | norm >"$work/$peer.peer"
    else
        generate "$zone" 0 "$seed" "$records"
        if ! ldns-read-zone "$zone" >"$work/$peer.out" 2>"$work/$peer.err"; then
            echo "ldns-read-zone refused the zone:"; cat "$work/$peer.err"; exit 1
        fi
        awk '{ print $1 }' "$work/$peer.out" | norm >"$work/$peer.peer"
    fi
    "$cli" split --defaults --zone "$zone" 2>"$work/$peer.cli.err" | norm >"$work/$peer.ours"
    lines=$(wc -l <"$zone")
    both=$(comm -12 "$work/$peer.peer" "$work/$peer.ours" | wc -l)
    peerOnly=$(comm -23 "$work/$peer.peer" "$work/$peer.ours" | wc -l)
    oursOnly=$(comm -13 "$work/$peer.peer" "$work/$peer.ours" | wc -l)
    echo "$peer: zone of $lines lines, $(wc -l <"$work/$peer.peer") owners;" \
        "$both the same, $peerOnly only the peer's, $oursOnly only velkarn-cli's"
    if [[ -s $work/$peer.cli.err ]]; then
        echo "  velkarn-cli said:"; sed 's/^/    /' "$work/$peer.cli.err"
    fi
    if [[ $peerOnly -ne 0 || $oursOnly -ne 0 ]]; then
        status=1
        echo "  only the peer's (first 10):"
        comm -23 "$work/$peer.peer" "$work/$peer.ours" | head -10 | sed 's/^/    /'
        echo "  only velkarn-cli's (first 10):"
        comm -13 "$work/$peer.peer" "$work/$peer.ours" | head -10 | sed 's/^/    /'
    fi
done
exit $status
