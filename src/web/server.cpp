// server: the HTTP library only carries the requests; what a request may be is decided here, on
// the target as sent, so that the checks are the program's own and the same in the tests.
#include "web/server.h"

#include <httplib.h>

#include <charconv>
#include <cstring>

#include "format/utf8.h"
#include "web/api.h"
#include "web/page.h"

namespace {

constexpr size_t kMaxTarget = 4096;
constexpr size_t kMaxParams = 32;

// What every answer says besides its body: the page may load only its own style, script and
// images, be framed by nothing, and send its forms and requests to itself alone.
const httplib::Headers kHeaders = {
    {"Content-Security-Policy",
     "default-src 'none'; script-src 'self'; style-src 'self'; img-src 'self'; connect-src 'self'; "
     "form-action 'self'; base-uri 'none'; frame-ancestors 'none'"},
    {"X-Content-Type-Options", "nosniff"},
    {"Referrer-Policy", "no-referrer"},
    {"Cache-Control", "no-store"},
};

int HexDigit(char c) {
    if (c >= '0' && c <= '9') {
        return c - '0';
    }
    c = static_cast<char>(c | 0x20);
    return c >= 'a' && c <= 'f' ? c - 'a' + 10 : -1;
}

// `text` of a query with its percent-encoding and its '+' for blanks undone; none when a '%' is
// not followed by two hexadecimal digits or the result is not UTF-8.
std::optional<std::string> Decoded(std::string_view text) {
    std::string out;
    for (size_t i = 0; i < text.size(); ++i) {
        if (text[i] == '+') {
            out += ' ';
        } else if (text[i] != '%') {
            out += text[i];
        } else if (i + 2 < text.size() && HexDigit(text[i + 1]) >= 0 && HexDigit(text[i + 2]) >= 0) {
            out += static_cast<char>(HexDigit(text[i + 1]) << 4 | HexDigit(text[i + 2]));
            i += 2;
        } else {
            return std::nullopt;
        }
    }
    const auto* bytes = reinterpret_cast<const unsigned char*>(out.data());
    for (size_t i = 0; i < out.size();) {
        char32_t c;
        size_t length = DecodeUtf8(bytes + i, out.size() - i, c);
        if (length == 0 || c == 0) {
            return std::nullopt;
        }
        i += length;
    }
    return out;
}

// The parameters of `query`, each name taken at its first place; none when one is malformed or
// there are too many.
std::optional<Params> ParamsOf(std::string_view query) {
    Params params;
    size_t count = 0;
    while (!query.empty()) {
        size_t end = query.find('&');
        std::string_view pair = query.substr(0, end);
        query = end == std::string_view::npos ? std::string_view() : query.substr(end + 1);
        if (pair.empty()) {
            continue;
        }
        size_t equals = pair.find('=');
        std::optional<std::string> name = Decoded(pair.substr(0, equals));
        std::optional<std::string> value =
            Decoded(equals == std::string_view::npos ? std::string_view() : pair.substr(equals + 1));
        if (!name || !value || ++count > kMaxParams) {
            return std::nullopt;
        }
        params.emplace(std::move(*name), std::move(*value));
    }
    return params;
}

// Whether the Host header names the server as a page of this machine would: a loopback server
// answers only to its own names, so that a page of another site whose name was made to point
// here cannot read the books through the user's browser.
bool HostAccepted(const ServeAddress& address, const std::string& host) {
    if (!IsLoopback(address.host)) {
        return true;
    }
    std::string port = ":" + std::to_string(address.port);
    for (const char* name : {"127.0.0.1", "localhost", "[::1]"}) {
        if (host == name + port || (address.port == 80 && host == name)) {
            return true;
        }
    }
    return false;
}

Reply Refused(int status, const char* message) { return ErrorReply(status, MessageUtf8(Tr(message))); }

}  // namespace

std::optional<ServeAddress> ParseServeAddress(const std::string& text) {
    ServeAddress address;
    std::string port = text;
    size_t colon = text.rfind(':');
    if (colon != std::string::npos) {
        address.host = text.substr(0, colon);
        port = text.substr(colon + 1);
        if (address.host.size() >= 2 && address.host.front() == '[' && address.host.back() == ']') {
            address.host = address.host.substr(1, address.host.size() - 2);
        } else if (address.host.find(':') != std::string::npos) {
            return std::nullopt;  // an IPv6 address stands in brackets
        }
        if (address.host.empty()) {
            return std::nullopt;
        }
    }
    auto [end, error] = std::from_chars(port.data(), port.data() + port.size(), address.port);
    if (port.empty() || error != std::errc() || end != port.data() + port.size() || address.port < 0 ||
        address.port > 65535) {
        return std::nullopt;
    }
    return address;
}

bool IsLoopback(const std::string& host) { return host == "localhost" || host == "::1" || host.starts_with("127."); }

Reply Answer(BookService& service, const ServeAddress& address, const std::string& target,
             const std::string& hostHeader) {
    if (target.size() > kMaxTarget) {
        return Refused(kUriTooLong, N_("要求が長すぎます．\n"));
    }
    if (!HostAccepted(address, hostHeader)) {
        return Refused(kForbidden, N_("このサーバーはこの計算機の名前でだけ答えます．\n"));
    }
    size_t question = target.find('?');
    std::string path = target.substr(0, question);
    std::optional<Params> params =
        ParamsOf(question == std::string::npos ? std::string_view() : std::string_view(target).substr(question + 1));
    if (!params) {
        return Refused(kBadRequest, N_("要求のパラメーターが正しくありません．\n"));
    }
    return path.starts_with("/api/") ? ApiReply(service, path, *params) : PageReply(service, path, *params);
}

struct WebServer::Library {
    httplib::Server server;
};

WebServer::WebServer(BookService& service) : service_(service), library_(std::make_unique<Library>()) {
    httplib::Server& server = library_->server;
    server.set_default_headers(kHeaders);
    server.set_payload_max_length(0);
    // An answer goes out at once rather than waiting for the client's acknowledgement of the one
    // before; an idle connection is closed after a second, so that a stop waits no longer.
    server.set_tcp_nodelay(true);
    server.set_keep_alive_timeout(1);
    server.set_pre_routing_handler([this](const httplib::Request& request, httplib::Response& response) {
        Reply reply = request.method == "GET" || request.method == "HEAD"
                          ? Answer(service_, address_, request.target, request.get_header_value("Host"))
                          : Refused(kMethodNotAllowed, N_("この要求には答えません．\n"));
        response.status = reply.status;
        response.set_content(reply.body, reply.type);
        return httplib::Server::HandlerResponse::Handled;
    });
}

WebServer::~WebServer() = default;

bool WebServer::Bind(ServeAddress& address) {
    httplib::Server& server = library_->server;
    if (address.port == 0) {
        address.port = server.bind_to_any_port(address.host);
        if (address.port < 0) {
            return false;
        }
    } else if (!server.bind_to_port(address.host, address.port)) {
        return false;
    }
    address_ = address;
    return true;
}

void WebServer::Run() { library_->server.listen_after_bind(); }

void WebServer::Stop() { library_->server.stop(); }
