# The owner names of a zone's records, one per line, for comparison with
# `velkarn-cli split --zone` on the corpus of bench/tools/make_zone (absolute
# $ORIGIN lines only, no quotes or escapes). Run as:
#   zcat zone.gz | LC_ALL=C mawk -f zone_owners.awk
inparen { if (index($0, ")")) inparen = 0; next }
/^\$ORIGIN/ { origin = $2; sub(/\.$/, "", origin); next }
/^\$/ { next }
/^;/ { next }
/^[ \t]/ {
    if (NF == 0 || $1 ~ /^;/) next
    if (prev != "") print prev
    if (index($0, "(") && !index($0, ")")) inparen = 1
    next
}
NF == 0 { next }
{
    o = $1
    if (o == "@") o = origin
    else if (o ~ /\.$/) sub(/\.$/, "", o)
    else if (origin != "") o = o "." origin
    prev = o
    if (o != "") print o
    if (index($0, "(") && !index($0, ")")) inparen = 1
}
