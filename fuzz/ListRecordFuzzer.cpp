#include <cstddef>
#include <cstdint>
#include <string_view>

#include "core/engine/SerStringArray.h"
#include "core/storage/Archive.h"

// Reads any bytes as consecutive list records, as the list files are read.
extern "C" int LLVMFuzzerTestOneInput(const uint8_t* data, size_t size) {
    velkarn::MemorySource source(std::string_view(reinterpret_cast<const char*>(data), size));
    velkarn::Archive ar(source);
    velkarn::CSerStringArray a(false), b(true), c(true);
    a.Load(ar);
    b.Load(ar);
    c.Load(ar);
    if (a.m_nCurrent >= static_cast<int64_t>(a.GetSize()))
        __builtin_trap();
    if (b.GetSize() > size || ar.Messages().size() > 3)
        __builtin_trap();
    return 0;
}
