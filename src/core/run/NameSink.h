#pragma once

#include <cstddef>
#include <cstdint>
#include <functional>
#include <limits>
#include <string_view>

#include "core/base/PartRunner.h"
#include "core/filters/FilterVerdict.h"

namespace velkarn {

// Where a filter run puts the names that pass: an output list that refuses a
// name equal (ignoring case) to one it holds. Called on one thread at a time,
// in input order.
class NameSink {
public:
    virtual ~NameSink() = default;

    // On the thread that starts the run, before any name is read.
    virtual void Begin() {}
    // Adds n names (hashes: FoldedHash of each) in order; returns how many
    // were new. The rest count as duplicates.
    virtual size_t Add(const std::string_view* names, const uint64_t* hashes, size_t n) = 0;
    // The same as Add, for a sink that can spread the work over the run's
    // threads through runParts (the run's other threads take parts); up to `parts` parts are worth
    // having.
    virtual size_t AddInParts(const std::string_view* names, const uint64_t* hashes, size_t n,
                              unsigned parts, const PartRunner& runParts) {
        (void)parts;
        (void)runParts;
        return Add(names, hashes, n);
    }
    // After the last Add of a run that was not cut short by a failure.
    virtual void Finish() {}
    // Whether the sink is told every name's verdict (Judged): off by default,
    // so that a run without it spends nothing on them.
    virtual bool WantsVerdicts() const { return false; }
    // Once the names that passed among them were added: n names in input
    // order, as read (before cleaning), each with its verdict. A name judged
    // on the reading thread comes as its output instead, the name as read
    // being rewritten in place.
    virtual void Judged(const std::string_view* inputs, const FilterVerdict* verdicts, size_t n) {
        (void)inputs;
        (void)verdicts;
        (void)n;
    }
    // The most names handed to Add at once. A sink that holds a lock shared
    // with another thread keeps this short, and an abort then takes effect
    // within a step; a sink of its own takes a whole batch, which lets the
    // list's lookups overlap the most.
    virtual size_t MaxStep() const { return std::numeric_limits<size_t>::max(); }
};

}  // namespace velkarn
