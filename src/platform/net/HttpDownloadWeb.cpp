// The web side of HttpDownload: one browser fetch() per download, with the rules of the desktop
// client: https, or http to loopback only (checked on the address asked for and on the address a
// redirect ends at), the body cap counted while it streams in, and an AbortController for the
// time-out. The browser runs the request; its answer comes back between frames and is polled
// from the frame loop like the desktop worker's.
//
// The browser follows redirects itself and shows only where they ended, so a redirect chain is
// judged by its last address; a browser also refuses on its own to load plain http from an
// https page. A server on another origin must allow the page with CORS headers.
#include <emscripten.h>

#include <cstdlib>
#include <map>
#include <memory>
#include <string>
#include <utility>

#include "platform/net/HttpDownload.h"
#include "platform/net/HttpRules.h"

// HttpDownloadWeb.js
extern "C" {
char* kezo_parse_url(const char* url);
void kezo_fetch_start(int id, const char* url, double timeoutMs, double maxBytes);
void kezo_fetch_abort(int id);
}

namespace kezo::platform {

struct HttpDownload::Shared {
    int id = 0;
    size_t maxBytes = 0;
    double timeoutSeconds = 0;
    bool done = false;
    HttpResult result;
};

namespace {

// Downloads the browser is running, by id; an owner that goes away removes its own.
std::map<int, std::shared_ptr<HttpDownload::Shared>>& Running() {
    static auto* running = new std::map<int, std::shared_ptr<HttpDownload::Shared>>();
    return *running;
}

bool ParseUrl(const std::string& url, std::string& scheme, std::string& host, std::string* error) {
    char* parsed = kezo_parse_url(url.c_str());
    if (!parsed) {
        if (error) *error = "not a valid absolute URL";
        return false;
    }
    std::string text = parsed;
    std::free(parsed);
    size_t cut = text.find('\n');
    scheme = text.substr(0, cut);
    host = cut == std::string::npos ? std::string() : text.substr(cut + 1);
    if (host.empty()) {
        if (error) *error = "URL has no host";
        return false;
    }
    return true;
}

}  // namespace

}  // namespace kezo::platform

extern "C" EMSCRIPTEN_KEEPALIVE void kezo_fetch_done(int id, int outcome, int status, char* body, int size,
                                                     char* text) {
    using namespace kezo::platform;
    std::string message = text ? text : "";
    std::free(text);
    std::string bytes = body ? std::string(body, static_cast<size_t>(size)) : std::string();
    std::free(body);
    auto it = Running().find(id);
    if (it == Running().end()) return;
    std::shared_ptr<HttpDownload::Shared> shared = it->second;
    Running().erase(it);
    HttpResult& r = shared->result;
    r.status = status;
    r.body = std::move(bytes);
    switch (outcome) {
        case 1:
            SucceedDownload(r);
            break;
        case 2:
            FailDownload(r, HttpOutcome::ConnectionError,
                         message == "timeout" ? TimedOutText(shared->timeoutSeconds) : message);
            break;
        case 3:
            FailDownload(r, HttpOutcome::ProtocolError, StatusText(status));
            break;
        case 4:
            FailDownload(r, HttpOutcome::DataProcessingError, TooLargeText(shared->maxBytes));
            break;
        case 5: {
            // Where the redirects ended must pass the rules too, before anything of its answer counts.
            size_t cut = message.find('\n');
            std::string finalUrl = message.substr(0, cut);
            bool tooLarge = cut != std::string::npos && message.substr(cut + 1) == "1";
            std::string scheme, host, why;
            if (!ParseUrl(finalUrl, scheme, host, &why) || !CheckSchemeAndHost(scheme, host, &why)) {
                r.body.clear();
                FailDownload(r, HttpOutcome::ConnectionError, "redirect refused: " + why);
            } else if (status < 200 || status >= 300) {
                FailDownload(r, HttpOutcome::ProtocolError, StatusText(status));
            } else if (tooLarge) {
                FailDownload(r, HttpOutcome::DataProcessingError, TooLargeText(shared->maxBytes));
            } else {
                SucceedDownload(r);
            }
            break;
        }
        default:
            FailDownload(r, HttpOutcome::ConnectionError, "the browser's fetch failed");
            break;
    }
    shared->done = true;
}

namespace kezo::platform {

HttpDownload::HttpDownload() = default;

HttpDownload::~HttpDownload() {
    if (!shared_ || shared_->done) return;
    kezo_fetch_abort(shared_->id);
    Running().erase(shared_->id);
}

bool HttpDownload::Start(const std::string& url, double timeoutSeconds, size_t maxBytes) {
    if (shared_ && !shared_->done) {
        WarnStartWhileRunning();
        return false;
    }
    static int nextId = 1;
    shared_ = std::make_shared<Shared>();
    shared_->id = nextId++;
    shared_->timeoutSeconds = timeoutSeconds;
    shared_->maxBytes = maxBytes;

    std::string why;
    if (!CheckDownloadStart(url, timeoutSeconds, &why)) {
        FailDownload(shared_->result, HttpOutcome::ConnectionError, std::move(why));
        shared_->done = true;
        return true;
    }
    Running()[shared_->id] = shared_;
    kezo_fetch_start(shared_->id, url.c_str(), timeoutSeconds * 1000.0, static_cast<double>(maxBytes));
    return true;
}

bool HttpDownload::IsDone() const {
    return shared_ && shared_->done;
}

const HttpResult& HttpDownload::Result() const {
    return IsDone() ? shared_->result : PendingDownloadResult();
}

// A page cannot block while the browser fetches (the answer only arrives once control returns to
// it), and page runs poll their downloads from the frame loop; there is nothing to wait for here.
void HttpDownload::JoinAll() {}

int HttpDownload::InFlight() {
    return static_cast<int>(Running().size());
}

bool CheckDownloadUrl(const std::string& url, std::string* error) {
    std::string scheme, host;
    return ParseUrl(url, scheme, host, error) && CheckSchemeAndHost(scheme, host, error);
}

}  // namespace kezo::platform
