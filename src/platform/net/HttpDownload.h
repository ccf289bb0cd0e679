#pragma once
// One HTTP GET on a worker thread, polled from the frame loop. HTTPS is verified (certificate and
// host name); plain http:// is allowed only to loopback hosts, for tests and local tools. The same
// rule applies to every redirect. The body is capped and the whole download, redirects included,
// has a wall-clock time-out.
#include <cstddef>
#include <memory>
#include <string>
#include <thread>

namespace kezo::platform {

// How a download ended, in the classes callers report to the player's log.
enum class HttpOutcome {
    Pending,              // not started or still running
    Success,              // a 2xx answer whose body fits the cap
    ConnectionError,      // refused URL, DNS, connect, TLS, time-out or cancel: no usable answer
    ProtocolError,        // the server answered with a non-2xx status or redirected too often
    DataProcessingError,  // the answer was larger than the cap
};

// The outcome's name ("Success", "ConnectionError", ...), for log lines.
const char* HttpOutcomeName(HttpOutcome outcome);

struct HttpResult {
    bool ok = false;    // true exactly for HttpOutcome::Success
    long status = 0;    // HTTP status of the last answer; 0 when none came
    std::string body;   // the last answer's body (also kept for error pages)
    std::string error;  // empty when ok; otherwise says what went wrong
    HttpOutcome outcome = HttpOutcome::Pending;
};

class HttpDownload {
  public:
    static constexpr size_t kDefaultMaxBytes = 64 * 1024;
    static constexpr int kMaxRedirects = 5;

    HttpDownload();
    // Cancels a download still running; its thread finishes in the background and is joined by JoinAll.
    ~HttpDownload();
    HttpDownload(const HttpDownload&) = delete;
    HttpDownload& operator=(const HttpDownload&) = delete;

    // Starts a GET of `url` that must finish within `timeoutSeconds` of wall time and whose body may
    // hold at most `maxBytes`. A URL the rules refuse finishes at once (IsDone, with the reason) without
    // any network traffic. Returns false, changing nothing, while a previous download is still running.
    bool Start(const std::string& url, double timeoutSeconds, size_t maxBytes = kDefaultMaxBytes);
    // True once Start was called and its download has finished, failed or been refused.
    bool IsDone() const;
    // The result; an HttpOutcome::Pending result until IsDone is true.
    const HttpResult& Result() const;

    // Blocks until every download of the process has finished (each ends by its time-out at worst).
    static void JoinAll();
    // Number of downloads whose worker is still running.
    static int InFlight();

    struct Shared;

  private:
    std::shared_ptr<Shared> shared_;
    std::thread thread_;
};

// Checks `url` against the download rules: an absolute http or https URL with a host, where plain
// http needs a loopback host. Returns false with `error` (when not null) saying why not.
bool CheckDownloadUrl(const std::string& url, std::string* error);

// True for "localhost", 127.0.0.0/8 in dotted form and ::1 (with or without brackets).
bool IsLoopbackHost(const std::string& host);

}  // namespace kezo::platform
