/*
 * Closes the owned descriptor on destruction or move-assignment; release hands it back and leaves
 * -1, so close never closes the same one twice.
 */
#include "common/UniqueFd.h"

#include <unistd.h>

namespace lq {

UniqueFd::~UniqueFd()
{
    close();
}

UniqueFd& UniqueFd::operator=(UniqueFd&& other) noexcept
{
    if (this != &other) {
        close();
        fd_ = other.release();
    }
    return *this;
}

int UniqueFd::release() noexcept
{
    const int fd = fd_;
    fd_ = -1;
    return fd;
}

bool UniqueFd::close() noexcept
{
    if (fd_ < 0) return true;
    return ::close(release()) == 0;
}

}  // namespace lq
