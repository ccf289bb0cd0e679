/*
 * Decides whether a download may go ahead and records how it ended. CheckDownloadStart tests the
 * time-out, then lets CheckDownloadUrl judge the address, which in the web backend parses it and
 * asks CheckSchemeAndHost. No download state is held here: the caller owns the HttpResult that
 * SucceedDownload or FailDownload completes.
 */
#include "platform/net/HttpRules.h"

#include <arpa/inet.h>
#include <strings.h>

#include <cmath>
#include <cstdio>
#include <utility>

#include "platform/core/Log.h"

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

namespace {

// "%g" seconds, as the time-out texts show them.
std::string SecondsText(double seconds) {
    char text[32];
    std::snprintf(text, sizeof text, "%g", seconds);
    return text;
}

}  // namespace

bool CheckDownloadStart(const std::string& url, double timeoutSeconds, std::string* error) {
    std::string why;
    // NaN fails every comparison, so the negated test catches it along with zero and negatives;
    // isfinite then stops infinity.
    if (!(timeoutSeconds > 0.0) || !std::isfinite(timeoutSeconds)) {
        why = "invalid time-out " + SecondsText(timeoutSeconds) + " s";
    } else if (!CheckDownloadUrl(url, &why)) {
        why = "URL refused: " + why;
    } else {
        return true;
    }
    if (error) *error = std::move(why);
    return false;
}

void WarnStartWhileRunning() {
    Log::Warning("HttpDownload: Start called while a download is still running; ignored");
}

void SucceedDownload(HttpResult& r) {
    r.ok = true;
    r.outcome = HttpOutcome::Success;
    r.error.clear();
}

// Status and body stay as the caller left them, which is how an error page's body survives a
// failure.
void FailDownload(HttpResult& r, HttpOutcome outcome, std::string error) {
    r.ok = false;
    r.outcome = outcome;
    r.error = std::move(error);
}

const HttpResult& PendingDownloadResult() {
    static const HttpResult pending;
    return pending;
}

std::string TimedOutText(double timeoutSeconds) {
    return "timed out after " + SecondsText(timeoutSeconds) + " s";
}

std::string TooLargeText(size_t maxBytes) {
    return "response too large (more than " + std::to_string(maxBytes) + " bytes)";
}

std::string StatusText(long status) {
    return "HTTP status " + std::to_string(status);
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
    // Reached only by a value outside the enumerators.
    return "Pending";
}

bool IsLoopbackHost(const std::string& host) {
    if (strcasecmp(host.c_str(), "localhost") == 0) return true;
    std::string bare = host;
    // "[::1]" has 5 characters, so substr(1, 3) leaves "::1", the form inet_pton accepts.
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
