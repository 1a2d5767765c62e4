// server: the HTTP server of the web page, on the HTTP library of the distribution (cpp-httplib):
// the address it listens on, the checks every request passes before it reaches the page or the
// API (its method, its length, its percent-encoding, its Host, the UTF-8 of its parameters), and
// the headers of every answer (a Content-Security-Policy that allows the page's own resources only).
#pragma once

#include <memory>
#include <optional>
#include <string>

#include "web/bookservice.h"
#include "web/reply.h"

// Where the server listens: an address (127.0.0.1 unless one is given) and a port (0: one the
// system chooses).
struct ServeAddress {
    std::string host = "127.0.0.1";
    int port = 0;
};

// "[ADDRESS:]PORT", an IPv6 address in brackets ("[::1]:8080"); none when it is not one.
std::optional<ServeAddress> ParseServeAddress(const std::string& text);

// Whether `host` is an address of this machine's own (loopback).
bool IsLoopback(const std::string& host);

// The answer to a GET of `target` (the request's path and query as sent) with the Host header
// `hostHeader`, on a server listening at `address`: the checks, then the page or the API.
Reply Answer(BookService& service, const ServeAddress& address, const std::string& target,
             const std::string& hostHeader);

class WebServer {
public:
    explicit WebServer(BookService& service);
    ~WebServer();

    // Listens at `address`; its port becomes the one listened on. False when it cannot.
    bool Bind(ServeAddress& address);
    // Answers requests until Stop, which another thread (or a signal's thread) may call.
    void Run();
    void Stop();

private:
    struct Library;
    BookService& service_;
    ServeAddress address_;
    std::unique_ptr<Library> library_;
};
