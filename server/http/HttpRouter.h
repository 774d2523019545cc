#pragma once

#include <functional>
#include <regex>
#include <string>
#include <vector>

#include "server/http/HttpRequest.h"
#include "server/http/HttpResponse.h"

namespace lq {

// Resources by method and path pattern (a regular expression over the whole
// path; its groups become the request's captures). GET routes answer HEAD
// too. A path no route knows gets 404, a known path asked with another
// method 405 with Allow.
class HttpRouter {
public:
    using Handler = std::function<void(HttpRequest&, HttpResponse&)>;

    void Add(std::string method, const std::string& pattern, Handler handler);
    void Dispatch(HttpRequest& req, HttpResponse& res) const;

private:
    struct Route {
        std::string method;
        std::regex pattern;
        Handler handler;
    };
    std::vector<Route> routes_;
};

}  // namespace lq
