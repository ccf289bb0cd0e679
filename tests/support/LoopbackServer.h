#pragma once
// A loopback HTTP server on its own threads for the download and remote data tests: one answer
// per connection, chosen by the request path without its query, then close.
#include <arpa/inet.h>
#include <gtest/gtest.h>
#include <netinet/in.h>
#include <poll.h>
#include <sys/socket.h>
#include <unistd.h>

#include <atomic>
#include <cctype>
#include <chrono>
#include <map>
#include <mutex>
#include <string>
#include <thread>
#include <vector>

namespace kezo::testing {

// One answer: a status, a body and extra headers, sent after an optional delay.
struct LoopbackReply {
    int status = 200;
    std::string body{};
    std::vector<std::string> headers{};  // extra header lines, without the line end
    bool announceLength = true;          // false: the body ends when the connection closes
    std::chrono::milliseconds delay{0};
    std::chrono::milliseconds dripEvery{0};  // above 0: the body goes one byte at a time, this far apart
    bool silent = false;                     // hears the request and never answers (until the server stops)
};

class LoopbackServer {
  public:
    explicit LoopbackServer(std::map<std::string, LoopbackReply> routes = {}) : routes_(std::move(routes)) {
        listen_ = ::socket(AF_INET, SOCK_STREAM, 0);
        int one = 1;
        ::setsockopt(listen_, SOL_SOCKET, SO_REUSEADDR, &one, sizeof one);
        sockaddr_in addr{};
        addr.sin_family = AF_INET;
        addr.sin_addr.s_addr = htonl(INADDR_LOOPBACK);
        EXPECT_EQ(::bind(listen_, reinterpret_cast<sockaddr*>(&addr), sizeof addr), 0);
        EXPECT_EQ(::listen(listen_, 16), 0);
        socklen_t len = sizeof addr;
        ::getsockname(listen_, reinterpret_cast<sockaddr*>(&addr), &len);
        port_ = ntohs(addr.sin_port);
        acceptor_ = std::thread([this] { AcceptLoop(); });
    }
    ~LoopbackServer() {
        stop_ = true;
        acceptor_.join();
        for (std::thread& t : handlers_)
            t.join();
        ::close(listen_);
    }

    // Answers requests for `path` (the query is ignored) with `reply` from now on.
    void Route(const std::string& path, LoopbackReply reply) {
        std::lock_guard lock(mutex_);
        routes_[path] = std::move(reply);
    }
    // The address of `path` on this server; `scheme` may be "https" to speak TLS to a plain server.
    std::string Url(const std::string& path, const char* scheme = "http") const {
        return std::string(scheme) + "://127.0.0.1:" + std::to_string(port_) + path;
    }
    // The request targets (path and query) heard so far, in order.
    std::vector<std::string> Requests() {
        std::lock_guard lock(mutex_);
        return requests_;
    }

  private:
    void AcceptLoop() {
        while (!stop_) {
            pollfd p{listen_, POLLIN, 0};
            if (::poll(&p, 1, 20) <= 0) continue;
            int fd = ::accept(listen_, nullptr, nullptr);
            if (fd >= 0) handlers_.emplace_back([this, fd] { Serve(fd); });
        }
    }

    void Serve(int fd) {
        std::string request;
        char buffer[2048];
        while (request.find("\r\n\r\n") == std::string::npos && request.size() < 16384 && !stop_) {
            pollfd p{fd, POLLIN, 0};
            if (::poll(&p, 1, 20) <= 0) continue;
            ssize_t n = ::recv(fd, buffer, sizeof buffer, 0);
            if (n <= 0) break;
            request.append(buffer, static_cast<size_t>(n));
            // A TLS hello never ends in a blank line; answer it in plain text at once.
            if (!std::isupper(static_cast<unsigned char>(request[0]))) break;
        }
        std::string target;
        if (size_t sp = request.find(' '); sp != std::string::npos)
            target = request.substr(sp + 1, request.find(' ', sp + 1) - sp - 1);
        LoopbackReply reply{.status = 404, .body = "no route"};
        {
            std::lock_guard lock(mutex_);
            requests_.push_back(target);
            auto it = routes_.find(target.substr(0, target.find('?')));
            if (it != routes_.end()) reply = it->second;
        }
        for (auto waited = std::chrono::milliseconds(0); (reply.silent || waited < reply.delay) && !stop_;
             waited += std::chrono::milliseconds(10))
            std::this_thread::sleep_for(std::chrono::milliseconds(10));
        std::string head = "HTTP/1.1 " + std::to_string(reply.status) + " X\r\nConnection: close\r\n";
        if (reply.announceLength) head += "Content-Length: " + std::to_string(reply.body.size()) + "\r\n";
        for (const std::string& h : reply.headers)
            head += h + "\r\n";
        std::string out = head + "\r\n" + reply.body;
        const size_t headSize = head.size() + 2;
        for (size_t sent = 0; sent < out.size() && !stop_;) {
            const bool drip = reply.dripEvery.count() > 0 && sent >= headSize;
            ssize_t n = ::send(
                fd, out.data() + sent,
                drip ? 1
                     : (sent < headSize && reply.dripEvery.count() > 0 ? headSize - sent : out.size() - sent),
                MSG_NOSIGNAL);
            if (n <= 0) break;
            sent += static_cast<size_t>(n);
            if (drip)
                for (auto waited = std::chrono::milliseconds(0); waited < reply.dripEvery && !stop_;
                     waited += std::chrono::milliseconds(10))
                    std::this_thread::sleep_for(std::chrono::milliseconds(10));
        }
        ::shutdown(fd, SHUT_WR);
        ::close(fd);
    }

    std::mutex mutex_;
    std::map<std::string, LoopbackReply> routes_;
    std::vector<std::string> requests_;
    int listen_ = -1;
    int port_ = 0;
    std::atomic<bool> stop_{false};
    std::thread acceptor_;
    std::vector<std::thread> handlers_;
};

}  // namespace kezo::testing
