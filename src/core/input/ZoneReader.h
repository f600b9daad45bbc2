#pragma once

#include <cstddef>
#include <cstdint>
#include <cstring>
#include <functional>
#include <istream>
#include <string>
#include <string_view>
#include <vector>

#include "core/input/ChunkedText.h"
#include "core/input/InputForm.h"

namespace velkarn {

// Reads a DNS zone file (master file syntax) and hands the owner name of each
// record to onName, as NameReader hands the names of a text, so the command
// behind it is the same for both:
//
// - the owner is a line's first field with its trailing "." removed; "@" is
//   the origin, and a name without a trailing "." gets the origin appended;
// - records of one owner one after another give it once, whether the owner
//   is written again on each line (as registries' zones do) or a line starts
//   with a blank (the owner before); the same owner further on, after another
//   one, gives it again, as a text's repeated name does;
// - with ZoneOwners::Delegations, only owners of NS records give names, and
//   not the zone's apex (the owner of its SOA record);
// - a record running over several lines within "( ... )" gives one owner;
// - comments (";" outside quotes) and blank lines are skipped;
// - "$ORIGIN" sets the origin, "$TTL" is skipped, and "$INCLUDE" is not
//   followed: a zone never makes us open another path. It is skipped with a
//   warning, as is any other directive;
// - escapes such as "\." stay in the names as they are.
//
// The origin is empty until a "$ORIGIN" sets it, and each stream starts
// afresh. Memory holds one chunk and one owner or directive line, and neither
// may grow past a bound, so a hostile file cannot make it hold more:
//
// - an owner longer than kMaxOwnerBytes is given up (escapes such as "\065"
//   may take four characters per byte), and so is a directive line longer
//   than kMaxDirectiveBytes;
// - a name longer than kMaxNameBytes once the origin is appended (escapes
//   counted as the byte they stand for) is skipped with its records, and an
//   $ORIGIN as long is skipped, the names under it with it, until an
//   $ORIGIN that is not under it: a chain of relative $ORIGINs cannot grow
//   the names without end;
// - inside an open "(", a line that starts with an owner (no leading blank,
//   no digit) followed by a TTL, a class or a record type closes it and is
//   read as the record it is, so a stray "(" hides no records after it;
// - a "(" not closed within kMaxParenLines lines is taken for a mistake: the
//   lines after are read as records again instead of all being swallowed
//   (one still open at the end of the text is told too);
// - the nesting of parentheses is counted only up to kMaxDepth.
//
// Each kind of repair is counted and told to the warning hook at the end of
// the stream, the first place it was made and how many times in all.
class ZoneReader {
public:
    static constexpr size_t kChunkSize = size_t{1} << 20;
    static constexpr size_t kMaxOwnerBytes = 1024;
    static constexpr size_t kMaxNameBytes = 255;
    static constexpr size_t kMaxDirectiveBytes = 4096;
    static constexpr unsigned kMaxParenLines = 1000;
    static constexpr int kMaxDepth = 64;

    explicit ZoneReader(size_t chunkSize = kChunkSize) : m_text(chunkSize) {}

    // Called after each chunk with the bytes read so far, over all streams.
    void SetChunkHook(std::function<void(uint64_t)> hook) { m_text.SetChunkHook(std::move(hook)); }
    // Which owners give names; every owner unless told.
    void SetOwners(ZoneOwners owners) { m_owners = owners; }
    // Told once per kind of skipped directive or given up line, per stream.
    void SetWarningHook(std::function<void(const std::string&)> warn) { m_warn = std::move(warn); }
    const std::function<void(uint64_t)>& ChunkHook() const { return m_text.ChunkHook(); }
    const std::function<void(const std::string&)>& WarningHook() const { return m_warn; }

    // Hands the owner of each record, in order, to onName(std::string_view).
    // The text ends at the stream's first zero byte. Returns false when the
    // stream failed (a read error), true at its end.
    template <typename F>
    bool Read(std::istream& in, F&& onName);

    uint64_t BytesRead() const { return m_text.BytesRead(); }

    // The parser under Read, for a text in pieces: Begin, then Next while it
    // finds owners in each piece, then End once.
    void Begin();
    // Takes bytes from the front of text until an owner is complete: true
    // with the owner (valid until the next call), false when text is used up.
    bool Next(std::string_view& text, std::string_view& owner);
    // At the end of the text: the owner of a last line without a line end.
    bool End(std::string_view& owner);

private:
    enum class Phase { LineStart, Owner, OwnerSkip, BlankStart, Fields, Rest, Comment, Directive };

    bool OwnerDone(std::string_view& owner);
    bool RecordOfOwner(std::string_view& owner);
    bool FieldDone(std::string_view& owner);
    void Resolve(std::string_view token, std::string& out) const;
    void RunDirective();
    void WarnOnce(const std::string& key, const std::string& message);
    void TellRepairs();
    bool ConfirmRecord(std::string_view& owner);

    ChunkedText m_text;
    std::function<void(const std::string&)> m_warn;

    Phase m_phase = Phase::LineStart;
    int m_depth = 0;            // open parentheses
    unsigned m_parenLines = 0;  // lines begun inside the open parentheses
    uint64_t m_line = 0;        // the number of the line being read, from 1
    uint64_t m_parenLine = 0;   // the line of the "(" that opened the parentheses
    bool m_quoted = false;      // inside "..." on this line
    bool m_escape = false;      // the byte before was a backslash
    std::string m_token;        // the owner or directive being gathered
    std::string m_origin;
    std::string m_owner;   // the last owner, absolute
    std::string m_next;    // an owner being resolved, to be compared with the last
    bool m_given = false;  // the last owner was handed on since it began
    ZoneOwners m_owners = ZoneOwners::All;
    std::string m_field;  // a field after the owner, while its type is looked for
    std::string m_apex;   // the owner of the SOA record, for delegations
    struct Repair {
        std::string key;
        std::string message;  // of its first time
        uint64_t count = 0;
    };
    std::vector<Repair> m_repairs;
    bool m_tentative = false;  // an owner inside an open "(": a record's, or data?
    bool m_badOrigin = false;  // the origin is longer than a name may be
};

template <typename F>
bool ZoneReader::Read(std::istream& in, F&& onName) {
    Begin();
    std::string_view owner;
    return m_text.Read(in, [&](std::string_view text, bool last) {
        while (Next(text, owner))
            onName(owner);
        if (last && End(owner))
            onName(owner);
        return true;
    });
}

}  // namespace velkarn
