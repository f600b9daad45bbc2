#pragma once

namespace velkarn {

class PipelineFeed;

// Where a filter run reads its names from.
class NameSource {
public:
    virtual ~NameSource() = default;

    // Hands every name to the feed, in order, until the input ends or the
    // feed says the run has stopped.
    virtual void Feed(PipelineFeed& feed) = 0;
};

}  // namespace velkarn
