/*
 * Takes up to kDetectBytes of decoded text; input that ends sooner succeeds with a shorter head,
 * even empty.
 */
#include "core/input/NameStream.h"

namespace velkarn {

bool NameStream::TakeHead(std::string& head) {
    head.resize(kDetectBytes);
    std::istream in(&Text());
    in.read(head.data(), static_cast<std::streamsize>(head.size()));
    if (in.bad())
        return false;
    head.resize(static_cast<size_t>(in.gcount()));
    return true;
}

}  // namespace velkarn
