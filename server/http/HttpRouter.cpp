/*
 * Tries routes in the order they were added. The first route whose pattern matches the whole path
 * and whose method fits runs, with the regex groups as captures. Routes that match the path under
 * another method only add to the Allow list for a later 405.
 */
#include "server/http/HttpRouter.h"

namespace lq {

void HttpRouter::Add(std::string method, const std::string& pattern, Handler handler)
{
    routes_.push_back(Route{std::move(method), std::regex(pattern), std::move(handler)});
}

void HttpRouter::Dispatch(HttpRequest& req, HttpResponse& res) const
{
    std::string allowed;
    for (const Route& route : routes_) {
        std::smatch match;
        if (!std::regex_match(req.path, match, route.pattern)) continue;
        if (route.method == req.method || (route.method == "GET" && req.method == "HEAD")) {
            req.captures.assign(match.begin(), match.end());
            route.handler(req, res);
            return;
        }
        // The substring test keeps a method from being listed twice: GET and POST routes on one
        // path give "GET, HEAD, POST".
        if (allowed.find(route.method) == std::string::npos)
            allowed += (allowed.empty() ? "" : ", ") + route.method + (route.method == "GET" ? ", HEAD" : "");
    }
    if (allowed.empty()) {
        res.status = 404;
        res.SetContent("Not found\n", "text/plain; charset=utf-8");
        return;
    }
    res.status = 405;
    res.SetHeader("Allow", allowed);
    res.SetContent("Method not allowed\n", "text/plain; charset=utf-8");
}

}  // namespace lq
