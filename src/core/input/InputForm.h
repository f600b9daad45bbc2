#pragma once

#include <string_view>

namespace velkarn {

// How an input's names are read: as text cut at the separators, as the owner
// names of a DNS zone file, as the hosts of a hosts file or adblock list, or
// as whichever of these its first lines show; Csv is one column of a CSV or
// TSV file, read so whenever "Import Column" names one.
enum class InputForm { Detect, Text, Zone, Hosts, Csv };

// Which owners of a zone give names ("Zone Owners"): every owner, or only
// the owners of NS records below the zone's apex, the delegations, which in a
// registry's zone are the registered names (the A and AAAA records of glue
// belong to hosts such as ns1.example.com, no registrations).
enum class ZoneOwners { All = 0, Delegations = 1 };

// True when the first line of the text that is not blank or a comment (";")
// is a "$ORIGIN" or "$TTL" directive with a value, or a resource record of
// class IN ("shop 3600 IN A 1.2.3.4", "@ IN SOA ..."), its fields apart by
// blanks or tabs. The class may be in any letter case, as registries write it
// ("example.com.<TAB>172800<TAB>in<TAB>ns<TAB>a.iana-servers.net."); a class
// not written "IN" needs a known record type after it with data, and an A or
// AAAA record an address, so that a sentence such as "shop in a box" stays
// text. Anything else, a name
// list whatever its separators or a "$word" list included, is text: a list
// read as a zone would lose most of its names, a zone read as text only
// brings in its words. The text ends at its first zero byte.
bool LooksLikeZone(std::string_view head);

}  // namespace velkarn
