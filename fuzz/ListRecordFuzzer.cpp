/*
 * Loads three list records in a row from one archive and traps on an out-of-range current index,
 * too many items or too many messages, then loads the second record again with 1 and with 3 as
 * Load's second argument and compares the two lists.
 */
#include <cstddef>
#include <cstdint>
#include <string_view>

#include "core/list/SerStringArray.h"
#include "core/storage/Archive.h"

// Reads any bytes as consecutive list records, as the list files are read.
extern "C" int LLVMFuzzerTestOneInput(const uint8_t* data, size_t size) {
    velkarn::MemorySource source(std::string_view(reinterpret_cast<const char*>(data), size));
    velkarn::Archive ar(source);
    velkarn::CSerStringArray a(false), b(true), c(true);
    a.Load(ar);
    b.Load(ar);
    c.Load(ar);
    // The cast keeps the comparison signed, so a negative index passes; an empty list must have
    // one, since 0 >= 0 traps.
    if (a.m_nCurrent >= static_cast<int64_t>(a.GetSize()))
        __builtin_trap();
    if (b.GetSize() > size || ar.Messages().size() > 3)
        __builtin_trap();

    // A list without duplicates loads the same on one thread and on several.
    velkarn::MemorySource again(std::string_view(reinterpret_cast<const char*>(data), size));
    velkarn::Archive ar1(again);
    velkarn::CSerStringArray skip(false), one(true);
    // Moves the archive past the first record, so that the next load starts where b's did.
    skip.Load(ar1);
    one.Load(ar1, 1);
    velkarn::MemorySource third(std::string_view(reinterpret_cast<const char*>(data), size));
    velkarn::Archive ar3(third);
    velkarn::CSerStringArray skip3(false), three(true);
    skip3.Load(ar3);
    three.Load(ar3, 3);
    if (one.GetSize() != three.GetSize() || one.m_nCurrent != three.m_nCurrent)
        __builtin_trap();
    for (size_t i = 0; i < one.GetSize(); ++i)
        if (one.ItemView(i) != three.ItemView(i) ||
            three.FindName(one.ItemView(i)) != static_cast<int64_t>(i))
            __builtin_trap();
    return 0;
}
