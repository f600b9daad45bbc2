#pragma once

#include <cstddef>
#include <cstdint>
#include <functional>
#include <string>
#include <string_view>
#include <vector>

#include "core/base/PartRunner.h"
#include "core/base/PodBuffer.h"

namespace velkarn {

class Archive;

// An ordered list of byte strings with a current index and a no-duplicates
// flag. The names live in one byte buffer with an offset per name; a list that
// refuses duplicates keeps an open-addressing index of the case-folded names so
// that AddName and FindName cost O(1) on average, with the same results as a
// comparison against every element.
class CSerStringArray {
public:
    explicit CSerStringArray(bool noDuplicates = true);
    CSerStringArray(const CSerStringArray&) = default;
    CSerStringArray(CSerStringArray&&) noexcept = default;
    CSerStringArray& operator=(const CSerStringArray&) = default;
    CSerStringArray& operator=(CSerStringArray&&) noexcept = default;
    ~CSerStringArray() = default;

    void Swap(CSerStringArray& other) noexcept;

    size_t GetSize() const { return m_offsets.size() - 1; }
    bool IsEmpty() const { return GetSize() == 0; }

    // A copy of the element, or an empty string for an index outside the list.
    std::string GetItem(int64_t index) const;
    // The element's bytes; valid until the list next changes.
    std::string_view ItemView(size_t index) const {
        return {m_bytes.data() + m_offsets[index],
                static_cast<size_t>(m_offsets[index + 1] - m_offsets[index])};
    }

    // Appends the name unchanged; a list without duplicates refuses a name equal
    // to one already present, ignoring the case of A-Z.
    bool AddName(std::string_view name);
    // The same for a run of names, with the index lookups overlapped. Returns the
    // number added; added[i], when given, tells whether names[i] was added.
    size_t AddNames(const std::string_view* names, size_t count, bool* added = nullptr);
    // The same with each name's hash already worked out: hashes[i] must be
    // FoldedHash(names[i]) (core/base/CaseFold.h).
    size_t AddNames(const std::string_view* names, const uint64_t* hashes, size_t count,
                    bool* added = nullptr);

    // The same as AddName for each of count names lying side by side in
    // bytes, name i ending at ends[i] (the first starts at bytes[0]). A list
    // that keeps duplicates takes them in one copy.
    void AddPacked(const char* bytes, const size_t* ends, size_t count);

    // Copies elements first, first + 1, ... to the end of bytes, each one's
    // end in bytes pushed onto ends, as long as fewer than maxCount are
    // copied and bytes holds fewer than maxBytes (so the element that reaches
    // maxBytes is the last), stopping at the end of the list. Returns the
    // number copied: a run of elements in one copy, for a reader of the list.
    size_t CopyRunTo(size_t first, size_t maxCount, size_t maxBytes, std::string& bytes,
                     std::vector<size_t>& ends) const;

    // The index of the first element equal to the name ignoring case, or -1.
    int64_t FindName(std::string_view name) const;
    // The first element at or after index `from` that holds the text, A-Z
    // and a-z taken as equal, or -1 (an empty text is in every element). The
    // list's bytes are searched as one block, so that ten million names take
    // one pass over memory; a match across two names is none.
    int64_t FindText(std::string_view text, size_t from = 0) const;
    // Removes the first element equal to the name ignoring case.
    bool RemoveName(std::string_view name);
    // The same as calling RemoveName for each text in turn (each text removes
    // the first remaining element equal to it; a text given k times removes up
    // to k equal elements), done in one pass over the list. Returns the number
    // of elements removed. The texts may point into this list. The current
    // index is left as it is, as RemoveName leaves it.
    size_t RemoveNames(const std::string_view* names, size_t count);
    // Rows first to last, both included.
    struct RowRange {
        size_t first;
        size_t last;
    };
    // The same as RemoveNames given the names of these rows as they stand
    // before the call, without a copy of any name: a name whose row is given
    // removes the first remaining element equal to it. A row given twice
    // counts once; rows past the end are left out. Extra memory is a bit per
    // element, and a table for the rows given when the list may hold equal
    // names.
    size_t RemoveNamesOfRows(const RowRange* ranges, size_t count);
    void RemoveAt(size_t index);
    // Keeps the first count names and drops the rest, as if they had never been
    // added (an import that fails halfway); frees what the dropped names held.
    void Truncate(size_t count);
    void RemoveAll();
    // Empties the list but keeps its memory for the names to come: a list
    // refilled with millions of names then touches no fresh pages.
    void Clear();
    // Gives back what the list holds beyond its names: the buffers cut to
    // their size, an index more than twice as large as its names need built
    // again smaller. For after a large removal, not after each name.
    void ShrinkToFit();

    void SetCurrent(int64_t index);
    int32_t GetCurrent() const { return m_nCurrent; }

    bool NoDuplicates() const { return m_bNoDuplicates; }
    // Switching the rule on keeps every element but indexes only the first of
    // equal ones, so FindName still returns the first.
    void SetNoDuplicates(bool noDuplicates);

    // Room for this many more names holding this many more bytes in all.
    void Reserve(size_t names, size_t bytes);
    // Room for the names of a text of this many bytes, made at once: a list
    // filled from it then does not move to a larger block as it grows, a
    // copy of all its names into fresh memory. The names cut from plain text
    // take at most its bytes.
    void ReserveForText(size_t bytes) { m_bytes.ReserveExact(m_bytes.size() + bytes); }
    // Where the next names' bytes go: the room past the names, to the end of
    // what Reserve made. It stays put until the list grows past it. For an
    // appender whose other thread maps those pages (PrefaultForWrite) while
    // this one adds names.
    char* SpareNameBytes() { return m_bytes.data() + m_bytes.size(); }
    size_t SpareNameBytesSize() const { return m_bytes.capacity() - m_bytes.size(); }

    // Stores or loads the list record, as the archive's direction says. On
    // loading, end of data is reported to the archive and the list keeps what
    // it read.
    void Serialize(Archive& ar);
    void Store(Archive& ar) const;
    void Load(Archive& ar);
    // The same, with the lookups of a long list without duplicates spread
    // over up to `threads` threads (1: all on this one). The list comes out
    // the same either way.
    void Load(Archive& ar, unsigned threads);
    // The threads Load spreads its lookups over: the machine's, up to 8.
    static unsigned LoadThreads();

    // Bytes held by the list's own structures (buffers and index), and the
    // bytes of the names themselves.
    size_t MemoryBytes() const;
    size_t NameBytes() const { return static_cast<size_t>(m_offsets[GetSize()]); }

    int32_t m_nCurrent = -1;

private:
    // Adds runs of names with the index lookups spread over threads.
    friend class ShardedAdd;

    struct Slot {
        uint32_t index1;  // element index + 1; 0 marks an empty slot
        uint32_t tag;     // the top 32 bits of the name's hash
    };

    void AppendUnchecked(std::string_view name);
    // Drops the elements whose bits are set (one bit per element) in one
    // compacting pass and brings the index up to date.
    // indexDone: the index already holds the kept elements under their new
    // numbers, and only the names move.
    void RemoveMarked(const PodBuffer<uint64_t>& marks, size_t removed, PodBuffer<uint32_t>& before,
                      bool indexDone = false);
    // RemoveNamesOfRows where most rows are given (marks: the rows given, of
    // which there are more than not): the table is made of the rows not given.
    size_t RemoveAllButLastOfRows(PodBuffer<uint64_t>& marks, size_t given,
                                  PodBuffer<uint32_t>& before);
    int64_t Lookup(std::string_view name, uint64_t hash) const;
    size_t AddNamesIndexed(const std::string_view* names, const uint64_t* hashes, size_t count,
                           bool* added);
    void InsertSlot(uint32_t index, uint32_t tag);
    void EraseSlotOf(size_t index);
    void EraseSlotAt(size_t slot);
    // The slot that indexes the element equal to the name, or -1.
    int64_t LookupSlot(std::string_view name, uint64_t hash) const;
    // A larger index is built in parts through runParts when given.
    void GrowIndexIfNeeded(size_t extra, const PartRunner* runParts = nullptr);
    void RebuildIndex(unsigned bits, const PartRunner* runParts = nullptr);
    // Fills the grown table from the old one in parts through runParts;
    // false, with nothing done, when the old table cannot be cut.
    bool RefillInParts(PodBuffer<Slot>& old, unsigned oldBits, const PartRunner& runParts);
    // Inserts every entry of an old table into the current one.
    void InsertEntriesOf(const PodBuffer<Slot>& old);
    size_t SlotCount() const { return m_slots.size(); }
    size_t HomeSlot(uint32_t tag) const { return m_bits ? tag >> (32 - m_bits) : 0; }

    bool m_bNoDuplicates;
    // Set when the rule was switched on over a list that held equal names; the
    // later ones are not in the index.
    bool m_bUnindexedDuplicates = false;
    PodBuffer<char> m_bytes;
    PodBuffer<uint64_t> m_offsets;  // size + 1 entries; name i is [offsets[i], offsets[i+1])
    PodBuffer<Slot> m_slots;
    unsigned m_bits = 0;  // m_slots holds 2^m_bits slots when indexed
    size_t m_used = 0;    // slots in use
};

}  // namespace velkarn
