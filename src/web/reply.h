// reply: what a handler of the web page answers, apart from the HTTP library: a status, the type
// of the body and the body; and the parameters of a request, each name once.
#pragma once

#include <map>
#include <string>

struct Reply {
    int status = 200;
    std::string type;  // the media type, with its charset where it is text
    std::string body;
};

using Params = std::map<std::string, std::string>;

inline constexpr char kJsonType[] = "application/json; charset=utf-8";
inline constexpr char kHtmlType[] = "text/html; charset=utf-8";
