/*
 * Fills an HttpResponse. Headers pile up in the order given, and duplicates are kept. Each Set
 * call chooses the body kind and replaces the type, but leaves the other kinds' fields as they
 * were, so the last Set call decides what is sent.
 */
#include "server/http/HttpResponse.h"

namespace lq {

void HttpResponse::SetHeader(std::string name, std::string value)
{
    headers_.emplace_back(std::move(name), std::move(value));
}

void HttpResponse::SetContent(std::string body, std::string type)
{
    kind_ = Kind::Text;
    body_ = std::move(body);
    type_ = std::move(type);
}

void HttpResponse::SetStream(std::string type, Writer write, std::function<void()> unsent)
{
    kind_ = Kind::Stream;
    type_ = std::move(type);
    writer_ = std::move(write);
    unsent_ = std::move(unsent);
}

void HttpResponse::SetReader(std::string type, std::uint64_t size, Reader read, std::function<void()> done,
                             std::chrono::seconds limit)
{
    kind_ = Kind::File;
    type_ = std::move(type);
    size_ = size;
    reader_ = std::move(read);
    done_ = std::move(done);
    limit_ = limit;
}

}  // namespace lq
