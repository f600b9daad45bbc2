#pragma once

#include <string_view>

namespace velkarn {

// How an input's names are read: as text cut at the separators, as the owner
// names of a DNS zone file, or as whichever of the two its first lines show.
enum class InputForm { Detect, Text, Zone };

// True when the first line of the text that is not blank or a comment (";")
// is a "$ORIGIN" or "$TTL" directive with a value, or a resource record of
// class IN ("shop 3600 IN A 1.2.3.4", "@ IN SOA ..."). Anything else, a name
// list whatever its separators or a "$word" list included, is text: a list
// read as a zone would lose most of its names, a zone read as text only
// brings in its words. The text ends at its first zero byte.
bool LooksLikeZone(std::string_view head);

}  // namespace velkarn
