/*
 * Passes a body's bytes from a producing thread to a sending thread through a bounded deque of
 * string pieces, guarded by one mutex and one condition variable. Every change of state notifies
 * that condition variable. Put blocks while `capacity_` bytes are held. Take drains pieces from
 * the front and returns 0 when its wait runs out. It reports the end or a failure only once no
 * bytes are held. Abandon, or a stall inside Put, makes every later Put fail.
 */
#include "server/http/StreamBuffer.h"

#include <algorithm>
#include <cstring>

namespace lq {

StreamBuffer::StreamBuffer(std::size_t capacity, std::chrono::milliseconds stall) : capacity_(capacity), stall_(stall)
{
}

bool StreamBuffer::Put(const void* data, std::size_t size)
{
    const char* at = static_cast<const char*>(data);
    std::unique_lock<std::mutex> lock(mutex_);
    while (size > 0) {
        // The stall time restarts for each piece, so a sender that takes a little at a time never
        // trips it.
        const bool room = changed_.wait_for(lock, stall_, [&] { return abandoned_ || held_ < capacity_; });
        if (abandoned_) return false;
        if (!room) {
            // The client took nothing for the whole stall time.
            abandoned_ = true;
            changed_.notify_all();
            return false;
        }
        // Example: with a capacity of 65536 and 61440 held, at most 4096 bytes go in now; the rest
        // waits for the next round.
        const std::size_t part = std::min(size, capacity_ - held_);
        pieces_.emplace_back(at, part);
        held_ += part;
        at += part;
        size -= part;
        changed_.notify_all();
    }
    return true;
}

void StreamBuffer::Finish(bool ok)
{
    std::lock_guard<std::mutex> lock(mutex_);
    finished_ = true;
    ok_ = ok;
    changed_.notify_all();
}

long StreamBuffer::Take(char* buffer, std::size_t size, std::chrono::milliseconds wait)
{
    std::unique_lock<std::mutex> lock(mutex_);
    changed_.wait_for(lock, wait, [&] { return held_ > 0 || finished_ || abandoned_; });
    // Held bytes are handed out even after Finish or Abandon, so a finished body drains fully
    // before kEnd is returned.
    if (held_ > 0) {
        std::size_t taken = 0;
        while (taken < size && !pieces_.empty()) {
            const std::string& piece = pieces_.front();
            const std::size_t part = std::min(size - taken, piece.size() - front_);
            std::memcpy(buffer + taken, piece.data() + front_, part);
            taken += part;
            front_ += part;
            // A piece is dropped only when fully copied; a partial copy leaves `front_` inside it
            // for the next Take.
            if (front_ == piece.size()) {
                pieces_.pop_front();
                front_ = 0;
            }
        }
        held_ -= taken;
        changed_.notify_all();
        return static_cast<long>(taken);
    }
    if (abandoned_) return kFailed;
    if (finished_) return ok_ ? kEnd : kFailed;
    return 0;
}

void StreamBuffer::Abandon()
{
    std::lock_guard<std::mutex> lock(mutex_);
    abandoned_ = true;
    changed_.notify_all();
}

}  // namespace lq
