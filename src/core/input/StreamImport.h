#pragma once

#include <cstddef>
#include <cstdint>
#include <mutex>
#include <streambuf>
#include <string>
#include <vector>

#include "core/input/InputForm.h"

namespace velkarn {

class CSerStringArray;
class ImportObserver;
class MemoryGauge;
class SeparatorSet;

// An import stops when the memory the system has left falls below this, or
// below a quarter of what it had when the import began where that is less (a
// small machine can still import), looked at every kMemoryCheckBytes of text,
// so that a file whose names do not fit (a gzip bomb of short names) leaves
// the machine usable.
inline constexpr uint64_t kImportMemoryReserve = uint64_t{512} << 20;
inline constexpr uint64_t kMemoryCheckBytes = uint64_t{4} << 20;

struct StreamImportResult {
    enum class Stop {
        None,       // the whole input was read
        Cancelled,  // the observer stopped it; the names added stay
        LowMemory,  // the memory reserve was reached; the names added stay
        Broken,     // broken compressed data or a read error; nothing was added
    };
    Stop stop = Stop::None;
    size_t added = 0;
    InputForm form = InputForm::Detect;  // how the input was read
    std::string error;                   // for Broken, why (may be empty)
    uint64_t available = 0;              // for LowMemory, the bytes the system had left
    // What the zone reader skipped (a directive, an overlong owner, an
    // unclosed parenthesis), each kind once.
    std::vector<std::string> warnings;
};

// Appends the names of an opened input (plain or gzip data, text or zone as
// the form says) to the list, as ImportNames does a text in memory: the lock,
// when given, is held per small batch; the observer is asked after each batch
// and told the input bytes read after each chunk. When the input turns out to
// be broken, the list is cut back to what it held before. std::bad_alloc
// passes through, the names added until then staying in the list.
StreamImportResult ImportStream(CSerStringArray& target, std::streambuf& input, InputForm form,
                                const SeparatorSet& seps, std::mutex* lock = nullptr,
                                ImportObserver* observer = nullptr, MemoryGauge* memory = nullptr);

}  // namespace velkarn
