// reply: what a handler of the web page answers, apart from the HTTP library: a status, the type
// of the body and the body; and the parameters of a request, each name once.
#pragma once

#include <cstddef>
#include <map>
#include <string>

class BookService;

struct Reply {
    int status = 200;
    std::string type;  // the media type, with its charset where it is text
    std::string body;
};

using Params = std::map<std::string, std::string>;

// A page of the server: its path and what answers a request for it.
struct Route {
    const char* path;
    Reply (*answer)(BookService&, const Params&);
};

// The route of `path` among `routes`, null when none has it: the paths are a fixed table, so no
// path of a request reaches anything else.
template <size_t N>
const Route* FindRoute(const Route (&routes)[N], const std::string& path) {
    for (const Route& route : routes) {
        if (path == route.path) {
            return &route;
        }
    }
    return nullptr;
}

// The parameter `name`; empty when the request has none.
inline const std::string& Param(const Params& params, const char* name) {
    static const std::string kNone;
    auto found = params.find(name);
    return found == params.end() ? kNone : found->second;
}

// The statuses that the page and the API answer with, beside 200.
inline constexpr int kBadRequest = 400;
inline constexpr int kForbidden = 403;
inline constexpr int kNotFound = 404;
inline constexpr int kMethodNotAllowed = 405;
inline constexpr int kUriTooLong = 414;
inline constexpr int kUnprocessable = 422;
inline constexpr int kUnavailable = 503;

inline constexpr char kJsonType[] = "application/json; charset=utf-8";
inline constexpr char kHtmlType[] = "text/html; charset=utf-8";
