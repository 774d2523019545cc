/*
 * Serves reads from a fixed input string, optionally in pieces of at most maxPiece_ bytes, and
 * appends writes to an output string.
 */
#include "common/MemoryStream.h"

#include <algorithm>
#include <cstring>

namespace lq {

std::size_t MemoryStream::read(void* data, std::size_t n)
{
    std::size_t take = std::min(n, input_.size() - position_);
    // A maxPiece_ of zero means no piece limit.
    if (maxPiece_ != 0) take = std::min(take, maxPiece_);
    std::memcpy(data, input_.data() + position_, take);
    position_ += take;
    return take;
}

void MemoryStream::write(const void* data, std::size_t n)
{
    if (shut_) throw StreamError("write to a stream that was shut down", StreamError::Kind::Aborted, 0);
    output_.append(static_cast<const char*>(data), n);
}

void MemoryStream::shutdown() noexcept
{
    shut_ = true;
    // Moving to the end makes later reads return 0 and peerClosed report true.
    position_ = input_.size();
}

}  // namespace lq
