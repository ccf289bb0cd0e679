#include "platform/net/HttpRules.h"

#include <arpa/inet.h>
#include <strings.h>

#include <cstdio>

#include "platform/net/HttpDownload.h"

namespace kezo::platform {

bool CheckSchemeAndHost(const std::string& scheme, const std::string& host, std::string* error) {
    if (scheme == "https") return true;
    if (scheme == "http") {
        if (IsLoopbackHost(host)) return true;
        if (error) *error = "plain http is allowed only to loopback hosts, not to " + host + " (use https)";
        return false;
    }
    if (error) *error = "unsupported scheme '" + scheme + "' (only http and https)";
    return false;
}

std::string SecondsText(double seconds) {
    char text[32];
    std::snprintf(text, sizeof text, "%g", seconds);
    return text;
}

const char* HttpOutcomeName(HttpOutcome outcome) {
    switch (outcome) {
        case HttpOutcome::Pending:
            return "Pending";
        case HttpOutcome::Success:
            return "Success";
        case HttpOutcome::ConnectionError:
            return "ConnectionError";
        case HttpOutcome::ProtocolError:
            return "ProtocolError";
        case HttpOutcome::DataProcessingError:
            return "DataProcessingError";
    }
    return "Pending";
}

bool IsLoopbackHost(const std::string& host) {
    if (strcasecmp(host.c_str(), "localhost") == 0) return true;
    std::string bare = host;
    if (bare.size() >= 2 && bare.front() == '[' && bare.back() == ']') bare = bare.substr(1, bare.size() - 2);
    in_addr v4{};
    if (inet_pton(AF_INET, bare.c_str(), &v4) == 1) return (ntohl(v4.s_addr) >> 24) == 127;
    in6_addr v6{};
    if (inet_pton(AF_INET6, bare.c_str(), &v6) == 1) {
        if (IN6_IS_ADDR_LOOPBACK(&v6)) return true;
        return IN6_IS_ADDR_V4MAPPED(&v6) && v6.s6_addr[12] == 127;
    }
    return false;
}

}  // namespace kezo::platform
