#include "client/sessions/SessionFailure.h"

SessionFailure::SessionFailure(Kind kind, const std::string& what, QString subject, int systemError)
    : std::runtime_error(what), kind_(kind), subject_(std::move(subject)), systemError_(systemError)
{
}

SessionFailure SessionFailure::fromStream(const lq::ProtocolError& error, bool answered)
{
    const auto* stream = dynamic_cast<const lq::StreamError*>(&error);
    const bool closed = dynamic_cast<const lq::StreamClosedError*>(&error) != nullptr;
    const int system = stream ? stream->systemError() : 0;
    // A connection dropped before the server said anything: it is busy with
    // another client. Later the same is a broken connection.
    if ((closed || (stream && stream->kind() == lq::StreamError::Kind::Aborted)) && !answered)
        return {Kind::Busy, error.what(), {}, system};
    if (stream && stream->kind() == lq::StreamError::Kind::HostNotFound)
        return {Kind::HostNotFound, error.what(), {}, system};
    if (stream && stream->kind() == lq::StreamError::Kind::TimedOut) return {Kind::TimedOut, error.what(), {}, system};
    return {Kind::Communication, error.what(), {}, system};
}
