/*
 * Reads DNS zone text as a state machine over chunks of any size and hands out owner names. Begin
 * resets the state, Next is called until a chunk is used up, and End settles what an unfinished
 * last line left. m_phase says what the next byte belongs to, while m_token and m_field keep a
 * name or field that a chunk's end cut. OwnerDone, RecordOfOwner and FieldDone decide whether a
 * name is given, each consecutive run of one owner giving it at most once. Problems are gathered
 * by WarnOnce and told at End.
 */
#include "core/input/ZoneReader.h"

#include <array>

namespace velkarn {

namespace {

// A carriage return counts as a blank, so lines ending in "\r\n" leave none in an owner or a
// field.
bool IsBlank(char c) {
    return c == ' ' || c == '\t' || c == '\r';
}

// The bytes that end an owner name (unless escaped).
bool EndsOwner(char c) {
    return IsBlank(c) || c == '\n' || c == ';' || c == '(' || c == ')' || c == '"';
}

// The bytes the rest of a record line is looked at for.
constexpr std::array<bool, 256> MakeSpecial() {
    std::array<bool, 256> t{};
    for (unsigned char c : std::string_view("\\\";()\n"))
        t[c] = true;
    return t;
}
// A table, so that the bulk of the record data costs one lookup per byte.
constexpr std::array<bool, 256> kSpecial = MakeSpecial();

// A name ending in "." that no backslash escapes is absolute.
bool IsAbsolute(std::string_view name) {
    if (name.empty() || name.back() != '.')
        return false;
    size_t slashes = 0;
    for (size_t i = name.size() - 1; i > 0 && name[i - 1] == '\\'; --i)
        ++slashes;
    // Backslashes pair up: in "a\." the single one escapes the dot, so the name is relative; in
    // "a\\." the two are an escaped backslash and the dot is a real end.
    return slashes % 2 == 0;
}

// Only a is folded, so b must be given in upper case.
bool EqualsIgnoringCase(std::string_view a, std::string_view b) {
    if (a.size() != b.size())
        return false;
    for (size_t i = 0; i < a.size(); ++i) {
        const char x = a[i] >= 'a' && a[i] <= 'z' ? static_cast<char>(a[i] - 32) : a[i];
        if (x != b[i])
            return false;
    }
    return true;
}

char Upper(char c) {
    return c >= 'a' && c <= 'z' ? static_cast<char>(c - 32) : c;
}

// Owner names compare as the DNS compares them, ASCII letters in any case.
bool SameName(std::string_view a, std::string_view b) {
    if (a.size() != b.size())
        return false;
    for (size_t i = 0; i < a.size(); ++i)
        if (Upper(a[i]) != Upper(b[i]))
            return false;
    return true;
}

// The fields a record may give between its owner and its type: a TTL (which
// starts with a digit, as no type does) and a class.
bool IsTtlOrClass(std::string_view field) {
    // The field must not be empty; callers test that before they ask.
    if (field[0] >= '0' && field[0] <= '9')
        return true;
    return EqualsIgnoringCase(field, "IN") || EqualsIgnoringCase(field, "CH") ||
           EqualsIgnoringCase(field, "HS") || EqualsIgnoringCase(field, "CS") ||
           (field.size() > 5 && EqualsIgnoringCase(field.substr(0, 5), "CLASS"));
}

// The bytes a name stands for: an escape "\\065" or "\\." is one.
size_t NameBytes(std::string_view name) {
    // Counts what the length limit is about, not the written length: "a\065b" is 3 bytes. A lone
    // backslash at the end counts as one.
    size_t n = 0;
    for (size_t i = 0; i < name.size(); ++n) {
        if (name[i] != '\\' || i + 1 == name.size()) {
            ++i;
        } else if (i + 3 < name.size() && name[i + 1] >= '0' && name[i + 1] <= '9' &&
                   name[i + 2] >= '0' && name[i + 2] <= '9' && name[i + 3] >= '0' &&
                   name[i + 3] <= '9') {
            i += 4;
        } else {
            i += 2;
        }
    }
    return n;
}

bool IsRecordType(std::string_view field) {
    static constexpr std::string_view kTypes[] = {
        "A",   "AAAA",   "NS",     "SOA",    "CNAME",      "MX",         "TXT",  "PTR",   "SRV",
        "DS",  "DNSKEY", "RRSIG",  "NSEC",   "NSEC3",      "NSEC3PARAM", "CAA",  "HINFO", "NAPTR",
        "SPF", "TLSA",   "SSHFP",  "CDS",    "CDNSKEY",    "HTTPS",      "SVCB", "DNAME", "LOC",
        "RP",  "AFSDB",  "ZONEMD", "SMIMEA", "OPENPGPKEY", "URI",        "CERT", "KEY"};
    for (std::string_view type : kTypes)
        if (EqualsIgnoringCase(field, type))
            return true;
    // Types without a name of their own are written as "TYPE65"; what follows "TYPE" is not looked
    // at.
    return field.size() > 4 && EqualsIgnoringCase(field.substr(0, 4), "TYPE");
}

// A type is a few letters and digits: a longer field is no TTL or class
// worth gathering further.
constexpr size_t kMaxTypeField = 16;

}  // namespace

// Must run before a new text, as origin, owner and warnings would otherwise carry over.
// m_parenLine needs no reset: it is set whenever a first parenthesis opens.
void ZoneReader::Begin() {
    m_phase = Phase::LineStart;
    m_depth = 0;
    m_parenLines = 0;
    m_line = 1;
    m_quoted = false;
    m_escape = false;
    m_token.clear();
    m_origin.clear();
    m_owner.clear();
    m_given = false;
    m_field.clear();
    m_apex.clear();
    m_repairs.clear();
    m_tentative = false;
    m_badOrigin = false;
}

void ZoneReader::Resolve(std::string_view token, std::string& out) const {
    if (token == "@") {
        out = m_origin;
    } else if (IsAbsolute(token)) {
        out.assign(token.substr(0, token.size() - 1));
    } else {
        out.assign(token);
        if (!m_origin.empty()) {
            out += '.';
            out += m_origin;
        }
    }
}

// Called once the whole owner field is in m_token. True means owner is set; it views m_owner, so
// it holds only until the reader goes on. The phase is set first because RecordOfOwner may change
// it to Fields.
bool ZoneReader::OwnerDone(std::string_view& owner) {
    m_phase = Phase::Rest;
    if (m_tentative) {
        // The field after it tells whether a record begins here.
        m_phase = Phase::Fields;
        m_field.clear();
        return false;
    }
    // A line that starts with "(" or a quote has no owner field.
    if (m_token.empty())
        return false;
    // Under an origin that was refused, a relative name cannot be completed. Clearing m_owner
    // keeps the blank-led lines below from being credited to an earlier owner.
    if (m_badOrigin && !IsAbsolute(m_token)) {
        WarnOnce("name", "a name longer than " + std::to_string(kMaxNameBytes) + " bytes on line " +
                             std::to_string(m_line) + " is skipped, as are its records");
        m_owner.clear();
        return false;
    }
    // Built in m_next, since the owner before is still needed for the comparison below.
    Resolve(m_token, m_next);
    if (NameBytes(m_next) > kMaxNameBytes) {
        WarnOnce("name", "a name longer than " + std::to_string(kMaxNameBytes) + " bytes on line " +
                             std::to_string(m_line) + " is skipped, as are its records");
        m_owner.clear();
        return false;
    }
    // The root (".", or "@" where the origin is the root) names nothing.
    if (m_next.empty()) {
        m_owner.clear();
        return false;
    }
    // The same owner on following lines, in any case of letters, keeps m_given and so is not
    // handed out again. The swap keeps both strings' memory for reuse.
    if (m_owner.empty() || !SameName(m_next, m_owner)) {
        m_owner.swap(m_next);
        m_given = false;
    }
    return RecordOfOwner(owner);
}

bool ZoneReader::RecordOfOwner(std::string_view& owner) {
    if (m_owner.empty())
        return false;
    // Whether the name is wanted depends on the record's type, so the answer waits for FieldDone.
    if (m_owners == ZoneOwners::Delegations) {
        m_phase = Phase::Fields;
        m_field.clear();
        return false;
    }
    if (m_given)
        return false;
    m_given = true;
    owner = m_owner;
    return true;
}

// Decides on a word found at a line's start inside an open parenthesis, by the field after it.
// "www IN" or "www A" begins a record, so the parenthesis is closed; "abc xyz" is data, and the
// parenthesis stays open.
bool ZoneReader::ConfirmRecord(std::string_view& owner) {
    m_tentative = false;
    if (!IsTtlOrClass(m_field) && !IsRecordType(m_field)) {
        m_field.clear();
        m_token.clear();
        m_phase = Phase::Rest;  // data of the open record
        return false;
    }
    WarnOnce("(closed", "a \"(\" opened on line " + std::to_string(m_parenLine) +
                            " was still open at the owner on line " + std::to_string(m_line) +
                            ": it was closed there and the record read");
    m_depth = 0;
    m_parenLines = 0;
    // OwnerDone clears m_field when it moves to Fields, so the field already read is kept aside
    // and judged afterwards as the new record's first. m_tentative is false by now, so FieldDone
    // does not come back here.
    std::string field = std::move(m_field);
    bool found = OwnerDone(owner);
    if (m_phase == Phase::Fields) {
        m_field = std::move(field);
        found = FieldDone(owner);
    }
    return found;
}

// Takes one whole field after the owner. A TTL or class leaves the phase at Fields for the next
// one: "3600 IN NS" takes three calls, and the third finds the type.
bool ZoneReader::FieldDone(std::string_view& owner) {
    if (m_tentative)
        return ConfirmRecord(owner);
    const std::string_view field = m_field;
    bool found = false;
    if (!IsTtlOrClass(field)) {
        m_phase = Phase::Rest;
        // The SOA's owner is the top of the zone, whose NS records name its own servers and
        // delegate nothing. NS records read before any SOA count as delegations, as m_apex is
        // still empty.
        if (EqualsIgnoringCase(field, "SOA")) {
            m_apex = m_owner;
        } else if (EqualsIgnoringCase(field, "NS") && !m_given && !SameName(m_owner, m_apex)) {
            m_given = true;
            owner = m_owner;
            found = true;
        }
    }
    // Cleared last, because field is a view of it.
    m_field.clear();
    return found;
}

// The first message of a kind is kept, with its line number; later ones only raise the count.
void ZoneReader::WarnOnce(const std::string& key, const std::string& message) {
    for (Repair& r : m_repairs)
        if (r.key == key) {
            ++r.count;
            return;
        }
    m_repairs.push_back({key, message, 1});
}

// Told at the end, when the counts are final. The list is emptied even without a hook.
void ZoneReader::TellRepairs() {
    if (m_warn)
        for (const Repair& r : m_repairs)
            m_warn(r.count == 1 ? r.message
                                : r.message + " (" + std::to_string(r.count) + " times in all)");
    m_repairs.clear();
}

void ZoneReader::RunDirective() {
    std::vector<std::string_view> fields;
    // The fields are views into m_token, which must stay unchanged until this returns.
    std::string_view rest = m_token;
    while (!rest.empty()) {
        size_t i = 0;
        while (i < rest.size() && IsBlank(rest[i]))
            ++i;
        rest.remove_prefix(i);
        size_t j = 0;
        while (j < rest.size() && !IsBlank(rest[j]))
            ++j;
        if (j > 0)
            fields.push_back(rest.substr(0, j));
        rest.remove_prefix(j);
    }
    if (fields.empty())
        return;
    const std::string_view keyword = fields[0];
    if (EqualsIgnoringCase(keyword, "$ORIGIN")) {
        if (fields.size() > 1) {
            const auto tooLong = [this] {
                WarnOnce("origin", "an $ORIGIN longer than " + std::to_string(kMaxNameBytes) +
                                       " bytes on line " + std::to_string(m_line) +
                                       " is skipped, as are the names under it");
            };
            // A relative origin under a refused one is refused too; an absolute one is judged by
            // its own length.
            if (m_badOrigin && !IsAbsolute(fields[1])) {
                tooLong();
                return;
            }
            // Resolved apart from m_origin, which Resolve reads: "sub" under "example.com" gives
            // "sub.example.com".
            std::string origin;
            Resolve(fields[1], origin);
            m_badOrigin = NameBytes(origin) > kMaxNameBytes;
            if (m_badOrigin)
                tooLong();
            else
                m_origin = std::move(origin);
        }
        return;
    }
    if (EqualsIgnoringCase(keyword, "$TTL"))
        return;
    // In upper case, so that "$include" and "$INCLUDE" share one warning.
    std::string name(keyword);
    for (char& c : name)
        if (c >= 'a' && c <= 'z')
            c = static_cast<char>(c - 32);
    if (name == "$INCLUDE")
        WarnOnce(name, "$INCLUDE is not followed: the records of the file it names are skipped");
    else
        WarnOnce(name, name + " is not supported: its lines are skipped");
}

// Takes bytes from the front of text until an owner is found or the text is used up. True leaves
// the rest of the chunk in text, so the caller calls again with it. All that a later chunk needs
// is in the members, so a cut may fall anywhere, even between a backslash and its byte.
bool ZoneReader::Next(std::string_view& text, std::string_view& owner) {
    const char* p = text.data();
    const char* const end = p + text.size();
    bool found = false;
    while (p < end && !found) {
        switch (m_phase) {
            case Phase::LineStart: {
                const char c = *p;
                // Counts each line begun inside a parenthesis. Past the limit the parenthesis is
                // given up, so one that was forgotten does not swallow the rest of the file, and
                // this line is read as a fresh one.
                if (m_depth > 0 && ++m_parenLines > kMaxParenLines) {
                    WarnOnce("(", "a \"(\" was not closed within " +
                                      std::to_string(kMaxParenLines) +
                                      " lines: records are read again from line " +
                                      std::to_string(m_line));
                    m_depth = 0;
                    m_parenLines = 0;
                }
                // Lines starting with a digit are left out, as numbers such as a serial or a time
                // often stand at a line's start within parentheses.
                if (m_depth > 0 && !IsBlank(c) && c != '\n' && c != ';' && c != '(' && c != ')' &&
                    c != '"' && !(c >= '0' && c <= '9')) {
                    // An owner, or the record's data written from the line's
                    // start: the field after it tells.
                    m_phase = Phase::Owner;
                    m_token.clear();
                    m_tentative = true;
                } else if (m_depth > 0) {
                    m_phase = Phase::Rest;  // the record of the line before goes on
                } else if (c == '\n') {
                    ++m_line;
                    ++p;
                } else if (IsBlank(c)) {
                    m_phase = Phase::BlankStart;
                    ++p;
                } else if (c == ';') {
                    m_phase = Phase::Comment;
                    ++p;
                } else if (c == '$') {
                    m_phase = Phase::Directive;
                    // The "$" is not consumed, so it becomes the first byte of the keyword in
                    // m_token.
                    m_token.clear();
                } else {
                    m_phase = Phase::Owner;
                    m_token.clear();
                }
                break;
            }
            case Phase::Owner: {
                // A backslash escapes any byte but a line end.
                const char* q = p;
                while (q < end) {
                    if (*q == '\n') {
                        m_escape = false;
                        break;
                    }
                    if (m_escape)
                        m_escape = false;
                    else if (*q == '\\')
                        m_escape = true;
                    else if (EndsOwner(*q))
                        break;
                    ++q;
                }
                // The length is tested before appending, so m_token stays bounded however long the
                // name runs over chunks.
                if (m_tentative && m_token.size() + static_cast<size_t>(q - p) > kMaxOwnerBytes) {
                    // Data, not an owner a record would follow.
                    m_tentative = false;
                    m_token.clear();
                    m_phase = Phase::Rest;
                    p = q;
                    break;
                }
                if (m_token.size() + static_cast<size_t>(q - p) > kMaxOwnerBytes) {
                    WarnOnce("owner", "an owner name longer than " +
                                          std::to_string(kMaxOwnerBytes) + " bytes on line " +
                                          std::to_string(m_line) +
                                          " is skipped, as are its records");
                    // Its records must not be taken for the owner's before it.
                    m_token.clear();
                    m_owner.clear();
                    m_phase = Phase::OwnerSkip;
                    p = q;
                    break;
                }
                // When the chunk ends first, the part read is kept and the phase stays, so the
                // next chunk goes on with the same name.
                m_token.append(p, q);
                // The ending byte is not consumed: a "(" or a quote there must still be seen by
                // Rest.
                p = q;
                if (q < end)
                    found = OwnerDone(owner);
                break;
            }
            // Passes over what is left of an overlong owner by the same escape rules as Owner, so
            // that an escaped blank does not end it early.
            case Phase::OwnerSkip: {
                while (p < end) {
                    const char c = *p;
                    if (c == '\n') {
                        m_escape = false;
                        m_phase = Phase::Rest;
                        break;
                    }
                    if (m_escape) {
                        m_escape = false;
                    } else if (c == '\\') {
                        m_escape = true;
                    } else if (EndsOwner(c)) {
                        m_phase = Phase::Rest;
                        break;
                    }
                    ++p;
                }
                break;
            }
            case Phase::BlankStart: {
                while (p < end && IsBlank(*p))
                    ++p;
                // Only blanks so far: the next chunk tells whether this line holds a record.
                if (p == end)
                    break;
                if (*p == '\n') {
                    m_phase = Phase::LineStart;
                    ++m_line;
                    ++p;
                } else if (*p == ';') {
                    m_phase = Phase::Comment;
                    ++p;
                } else {
                    // A record of the owner before.
                    m_phase = Phase::Rest;
                    // Called after the phase is set, because for delegations it changes it to
                    // Fields.
                    found = RecordOfOwner(owner);
                }
                break;
            }
            case Phase::Fields: {
                // The record's type, after its TTL and class if it has them.
                while (p < end && m_phase == Phase::Fields && !found) {
                    const char c = *p;
                    if (IsBlank(c)) {
                        ++p;
                        // Blanks in a row give no empty field.
                        if (!m_field.empty())
                            found = FieldDone(owner);
                    } else if (kSpecial[static_cast<unsigned char>(c)]) {
                        // No type before a line end, a comment, a quote or a
                        // parenthesis: the rest of the record is read as ever.
                        if (!m_field.empty())
                            found = FieldDone(owner);
                        m_tentative = false;
                        // Set even when FieldDone asked for another field, and the byte is left
                        // for Rest, which counts the parenthesis or opens the quote.
                        m_phase = Phase::Rest;
                    } else if (m_field.size() == kMaxTypeField) {
                        // Too long to be a type, so no owner is given; a tentative one is dropped
                        // as data, its parenthesis still open.
                        m_field.clear();
                        m_tentative = false;
                        m_phase = Phase::Rest;
                    } else {
                        m_field += c;
                        ++p;
                    }
                }
                break;
            }
            case Phase::Rest: {
                while (p < end) {
                    const char c = *p++;
                    // The byte after a backslash means nothing special: "\"" opens no quote and
                    // "\;" starts no comment. A line end still counts, so a stray backslash cannot
                    // join two lines.
                    if (m_escape && c != '\n') {
                        m_escape = false;
                        continue;
                    }
                    if (!kSpecial[static_cast<unsigned char>(c)])
                        continue;
                    if (c == '\\') {
                        m_escape = true;
                    } else if (c == '\n') {
                        m_escape = false;
                        // A quoted text never runs over a line end.
                        m_quoted = false;
                        m_phase = Phase::LineStart;
                        ++m_line;
                        break;
                    } else if (c == '"') {
                        // Inside quotes, ";" and parentheses are plain text until the closing
                        // quote or the line's end.
                        m_quoted = !m_quoted;
                    } else if (m_quoted) {
                        continue;
                    } else if (c == ';') {
                        m_phase = Phase::Comment;
                        break;
                    } else if (c == '(') {
                        if (m_depth == 0) {
                            m_parenLines = 0;
                            // The line of the outermost "(" is the one the warnings name.
                            m_parenLine = m_line;
                        }
                        // The depth stops at kMaxDepth, so a run of "(" cannot overflow it.
                        if (m_depth < kMaxDepth)
                            ++m_depth;
                    } else if (c == ')' && m_depth > 0) {
                        // A ")" with nothing open is ignored, so the depth never goes below zero.
                        --m_depth;
                    }
                }
                break;
            }
            case Phase::Comment: {
                const void* nl = std::memchr(p, '\n', static_cast<size_t>(end - p));
                if (!nl) {
                    p = end;
                    break;
                }
                p = static_cast<const char*>(nl) + 1;
                m_quoted = false;
                // m_depth is left alone: a comment inside parentheses does not end the record,
                // which goes on with the next line.
                m_phase = Phase::LineStart;
                ++m_line;
                break;
            }
            case Phase::Directive: {
                const char* q = p;
                while (q < end && *q != '\n' && *q != ';')
                    ++q;
                if (m_token.size() + static_cast<size_t>(q - p) > kMaxDirectiveBytes) {
                    WarnOnce("directive",
                             "a directive line longer than " + std::to_string(kMaxDirectiveBytes) +
                                 " bytes on line " + std::to_string(m_line) + " is skipped");
                    m_token.clear();
                    m_phase = Phase::Comment;  // the rest of the line goes unread
                    break;
                }
                m_token.append(p, q);
                p = q;
                // Run only once the line's end or a comment is in sight, as until then a later
                // chunk may still add to the last field.
                if (q < end) {
                    RunDirective();
                    if (*q == ';') {
                        m_phase = Phase::Comment;
                    } else {
                        m_phase = Phase::LineStart;
                        ++m_line;
                    }
                    // Steps over the ";" or the line end, whichever stopped the scan.
                    ++p;
                }
                break;
            }
        }
    }
    text.remove_prefix(static_cast<size_t>(p - text.data()));
    return found;
}

// Settles a last line that has no line end: an owner or a type cut off by the end of the text is
// judged as if a blank had followed. It may hand out one last owner, which views m_owner and so
// outlives the clearing below.
bool ZoneReader::End(std::string_view& owner) {
    const Phase phase = m_phase;
    m_phase = Phase::LineStart;
    m_escape = false;
    bool found = false;
    if (phase == Phase::Owner)
        found = OwnerDone(owner);
    else if (phase == Phase::Fields && !m_field.empty())
        found = FieldDone(owner);
    else if (phase == Phase::Directive)
        RunDirective();
    // Set again, as OwnerDone and FieldDone may have moved it on.
    m_phase = Phase::LineStart;
    m_tentative = false;
    m_field.clear();
    m_token.clear();
    // Looked at after the last field, since that may have shown a new record and closed the
    // parenthesis already.
    if (m_depth > 0) {
        WarnOnce("(end", "a \"(\" opened on line " + std::to_string(m_parenLine) +
                             " is not closed by the end of the file: the lines after it were "
                             "read as part of its record");
        m_depth = 0;
    }
    TellRepairs();
    return found;
}

}  // namespace velkarn
