/*
 * Downloads a URL on a worker thread of its own and lets the owner poll for the result. Start
 * fills a Shared block held by both owner and worker; the worker runs curl, follows redirects
 * itself, writes the result and then sets `done`, after which the owner may read it. A
 * process-wide registry counts running workers and takes over the threads of owners destroyed
 * early, so that a destructor need not wait for the network. Those threads are joined by a later
 * destructor, by JoinAll or at exit.
 */
#include "platform/net/HttpDownload.h"

#include <curl/curl.h>

#include <algorithm>
#include <atomic>
#include <chrono>
#include <condition_variable>
#include <cstdio>
#include <mutex>
#include <utility>
#include <vector>

#include "platform/net/HttpRules.h"

namespace kezo::platform {

// Owner and worker each hold a shared_ptr to this, so it outlives whichever goes first.
struct HttpDownload::Shared {
    // Inputs, fixed before the worker starts.
    std::string url;
    // Covers the whole download, redirects included, not each request.
    double timeoutSeconds = 0.0;
    // Largest body accepted; one of exactly this size still passes.
    size_t maxBytes = 0;

    std::atomic<bool> done{false};
    std::atomic<bool> cancel{false};
    // Written by the worker only before `done` is set; read by the owner only after.
    HttpResult result;

    // Lets a canceller wake the worker's poll at once instead of after its next wake-up.
    std::mutex multiMutex;
    // Set only while the worker has a live handle, and guarded by `multiMutex`.
    CURLM* multi = nullptr;

    // The flag is set before the wake-up so that the woken worker sees it. If the worker has not
    // published its handle yet, there is nothing to wake and it meets the flag on its first pass
    // through Perform. Holding the lock keeps the handle from being freed during the wake-up.
    void Cancel() {
        cancel.store(true);
        std::lock_guard lock(multiMutex);
        if (multi) curl_multi_wakeup(multi);
    }
};

namespace {

using Clock = std::chrono::steady_clock;

// Downloads the process still runs: counted for JoinAll, and the threads of destroyed owners.
struct Registry {
    // Guards all the members below. It may be held while taking a Shared's `multiMutex`, as the
    // destructor does through Cancel, so never take the two the other way round.
    std::mutex mutex;
    std::condition_variable idle;
    // Goes up in Start and down as the last part of Worker, whether or not the owner still exists.
    int inFlight = 0;
    // Plain pointers are enough: a worker removes its own entry under the mutex while it still
    // holds a reference.
    std::vector<HttpDownload::Shared*> running;
    std::vector<std::pair<std::shared_ptr<HttpDownload::Shared>, std::thread>> orphans;

    ~Registry() {
        // At exit nothing waits for these results any more, and a worker must not outlive the
        // registry it reports to, nor run while the TLS library is torn down.
        std::unique_lock lock(mutex);
        for (HttpDownload::Shared* shared : running)
            shared->Cancel();
        idle.wait(lock, [&] { return inFlight == 0; });
        JoinFinishedOrphans(lock, true);
    }

    // Call with `lock` held; it is held again on return, but was released in between, so anything
    // read from the registry before the call may have changed. With `all` set, threads are joined
    // whether or not they are done, so callers first wait for `inFlight` to reach 0.
    void JoinFinishedOrphans(std::unique_lock<std::mutex>& lock, bool all) {
        std::vector<std::thread> finished;
        for (auto it = orphans.begin(); it != orphans.end();) {
            if (all || it->first->done.load()) {
                finished.push_back(std::move(it->second));
                it = orphans.erase(it);
            } else {
                ++it;
            }
        }
        // Joining happens unlocked because a worker needs this mutex to finish, and so that other
        // downloads are not held up.
        lock.unlock();
        for (std::thread& t : finished)
            if (t.joinable()) t.join();
        lock.lock();
    }
};

Registry& TheRegistry() {
    static Registry registry;
    return registry;
}

void InitCurlOnce() {
    static std::once_flag once;
    std::call_once(once, [] { curl_global_init(CURL_GLOBAL_DEFAULT); });
}

std::string Lower(std::string text) {
    // Changes only ASCII letters, whatever the locale: 'H' (72) becomes 'h' (104).
    std::transform(text.begin(), text.end(), text.begin(),
                   [](unsigned char c) { return static_cast<char>(c >= 'A' && c <= 'Z' ? c + 32 : c); });
    return text;
}

struct ParsedUrl {
    std::string scheme;
    std::string host;
};

// Parses with curl's own parser so that the host checked is the host curl will connect to.
bool ParseUrl(const std::string& url, ParsedUrl* out, std::string* error) {
    CURLU* handle = curl_url();
    if (!handle) {
        if (error) *error = "out of memory";
        return false;
    }
    bool ok = false;
    // With no flags curl does not guess a missing scheme, so a bare "host/path" is an error.
    CURLUcode rc = curl_url_set(handle, CURLUPART_URL, url.c_str(), 0);
    if (rc != CURLUE_OK) {
        if (error) *error = std::string("not a valid absolute URL (") + curl_url_strerror(rc) + ")";
    } else {
        char* scheme = nullptr;
        char* host = nullptr;
        if (curl_url_get(handle, CURLUPART_SCHEME, &scheme, 0) == CURLUE_OK &&
            curl_url_get(handle, CURLUPART_HOST, &host, 0) == CURLUE_OK && host && host[0] != '\0') {
            // `out` is written only when both parts were found; on failure it keeps its old
            // contents.
            out->scheme = Lower(scheme);
            out->host = host;
            ok = true;
        } else if (error) {
            *error = "URL has no host";
        }
        // Both strings are allocated by curl and freed here even when only one was obtained;
        // freeing null does nothing.
        curl_free(scheme);
        curl_free(host);
    }
    curl_url_cleanup(handle);
    return ok;
}

bool CheckParsed(const ParsedUrl& parsed, std::string* error) {
    return CheckSchemeAndHost(parsed.scheme, parsed.host, error);
}

size_t OnBody(char* data, size_t size, size_t count, void* user);
int OnProgress(void* user, curl_off_t, curl_off_t, curl_off_t, curl_off_t);

// What the curl callbacks share with RunDownload. Used on the worker thread alone, and reset for
// each request of a redirect chain.
struct Transfer {
    HttpDownload::Shared* shared = nullptr;
    std::string body;
    bool tooLarge = false;
};

size_t OnBody(char* data, size_t size, size_t count, void* user) {
    auto* transfer = static_cast<Transfer*>(user);
    size_t n = size * count;
    // A chunk that would pass the limit is dropped whole: with a limit of 10 and 8 bytes stored, a
    // chunk of 4 is refused and the body stays at 8.
    if (transfer->body.size() + n > transfer->shared->maxBytes) {
        transfer->tooLarge = true;
        return 0;  // any short count makes curl stop with a write error
    }
    transfer->body.append(data, n);
    return n;
}

int OnProgress(void* user, curl_off_t, curl_off_t, curl_off_t, curl_off_t) {
    // Any value but 0 makes curl abort the transfer, so a cancel also takes effect while data is
    // flowing.
    return static_cast<Transfer*>(user)->shared->cancel.load() ? 1 : 0;
}

// Runs one request on `easy` through `multi`, so that Cancel can interrupt any wait at once.
CURLcode Perform(CURLM* multi, CURL* easy, HttpDownload::Shared& shared) {
    curl_multi_add_handle(multi, easy);
    CURLcode result = CURLE_OK;
    bool finished = false;
    while (!finished) {
        int running = 0;
        CURLMcode mc = curl_multi_perform(multi, &running);
        if (mc != CURLM_OK) {
            // Turned into an easy-handle code so that RunDownload has one kind of error to sort
            // out.
            result = CURLE_FAILED_INIT;
            break;
        }
        int queued = 0;
        // Empties the message queue. The result is copied at once, because a message does not
        // outlive the removal of its handle.
        while (CURLMsg* msg = curl_multi_info_read(multi, &queued)) {
            if (msg->msg == CURLMSG_DONE && msg->easy_handle == easy) {
                result = msg->data.result;
                finished = true;
            }
        }
        // Tested before the cancel flag, so a transfer that has completed keeps its result even if
        // a cancel arrives at the same moment.
        if (finished) break;
        if (shared.cancel.load()) {
            result = CURLE_ABORTED_BY_CALLBACK;
            break;
        }
        // Sleeps until there is socket activity, a curl timer, a wake-up or one second has passed.
        // A wake-up sent just before this call is not lost: curl makes the next poll return at
        // once.
        curl_multi_poll(multi, nullptr, 0, 1000, nullptr);
    }
    // The handle must be free again before the next redirect adds it or RunDownload destroys it.
    curl_multi_remove_handle(multi, easy);
    return result;
}

void RunDownload(HttpDownload::Shared& shared) {
    HttpResult& r = shared.result;
    // One deadline for the whole chain, so redirects cannot stretch the timeout. The cast goes
    // through double to keep fractions such as 2.5 seconds.
    const Clock::time_point deadline =
        Clock::now() +
        std::chrono::duration_cast<Clock::duration>(std::chrono::duration<double>(shared.timeoutSeconds));
    const std::string timedOut = TimedOutText(shared.timeoutSeconds);

    CURL* easy = curl_easy_init();
    CURLM* multi = curl_multi_init();
    if (!easy || !multi) {
        FailDownload(r, HttpOutcome::ConnectionError, "cannot create an HTTP client");
        // Either handle may be null here; curl's cleanup functions accept that.
        curl_easy_cleanup(easy);
        curl_multi_cleanup(multi);
        return;
    }
    {
        // From here on Cancel can interrupt a wait.
        std::lock_guard lock(shared.multiMutex);
        shared.multi = multi;
    }

    Transfer transfer;
    transfer.shared = &shared;
    char curlError[CURL_ERROR_SIZE] = {};
    // Keeps curl from using signals for its timeouts, which does not work with several threads.
    curl_easy_setopt(easy, CURLOPT_NOSIGNAL, 1L);
    curl_easy_setopt(easy, CURLOPT_ERRORBUFFER, curlError);
    curl_easy_setopt(easy, CURLOPT_PROTOCOLS_STR, "http,https");
    curl_easy_setopt(easy, CURLOPT_FOLLOWLOCATION, 0L);  // redirects are checked and followed below
    curl_easy_setopt(easy, CURLOPT_SSL_VERIFYPEER, 1L);
    curl_easy_setopt(easy, CURLOPT_SSL_VERIFYHOST, 2L);
    curl_easy_setopt(easy, CURLOPT_USERAGENT, "Kezo/1.0");
    curl_easy_setopt(easy, CURLOPT_ACCEPT_ENCODING, "");
    // Refuses a body whose announced size is too large before it is read; OnBody catches those
    // that announce none.
    curl_easy_setopt(easy, CURLOPT_MAXFILESIZE_LARGE, static_cast<curl_off_t>(shared.maxBytes));
    curl_easy_setopt(easy, CURLOPT_WRITEFUNCTION, OnBody);
    curl_easy_setopt(easy, CURLOPT_WRITEDATA, &transfer);
    // curl calls OnProgress only with this switched off.
    curl_easy_setopt(easy, CURLOPT_NOPROGRESS, 0L);
    curl_easy_setopt(easy, CURLOPT_XFERINFOFUNCTION, OnProgress);
    curl_easy_setopt(easy, CURLOPT_XFERINFODATA, &transfer);

    std::string url = shared.url;
    // One request per pass; `redirects` counts those already followed. If the limit were 3, three
    // would be followed and the fourth refused.
    for (int redirects = 0;; ++redirects) {
        ParsedUrl parsed;
        ParseUrl(url, &parsed, nullptr);
        // A proxy from the environment must not see (or answer for) a loopback test server.
        curl_easy_setopt(easy, CURLOPT_NOPROXY, IsLoopbackHost(parsed.host) ? "*" : nullptr);

        auto remaining = std::chrono::duration_cast<std::chrono::milliseconds>(deadline - Clock::now());
        // Must stop at 0 as well, since curl takes a timeout of 0 to mean none. With a limit of 10
        // seconds and 4 used by the first request, the next one gets 6000 ms.
        if (remaining.count() <= 0) {
            FailDownload(r, HttpOutcome::ConnectionError, timedOut);
            break;
        }
        curl_easy_setopt(easy, CURLOPT_URL, url.c_str());
        curl_easy_setopt(easy, CURLOPT_TIMEOUT_MS, static_cast<long>(remaining.count()));
        // The string was moved from in the previous pass, and the page of a redirect must not end
        // up in the final body.
        transfer.body.clear();
        transfer.tooLarge = false;
        curlError[0] = '\0';

        CURLcode code = Perform(multi, easy, shared);
        long status = 0;
        // Stays 0 when no response arrived, which makes both flags below false.
        curl_easy_getinfo(easy, CURLINFO_RESPONSE_CODE, &status);
        r.status = status;
        r.body = std::move(transfer.body);
        const bool answered2xx = status >= 200 && status < 300;
        const bool answeredOther = status >= 300 || (status > 0 && status < 200);

        if (code != CURLE_OK) {
            // A timeout is told apart first, then a cancel, because an aborted transfer would
            // otherwise be reported with curl's own text.
            if (code == CURLE_OPERATION_TIMEDOUT) {
                FailDownload(r, HttpOutcome::ConnectionError, timedOut);
            } else if (shared.cancel.load()) {
                FailDownload(r, HttpOutcome::ConnectionError, "cancelled");
            } else if ((transfer.tooLarge || code == CURLE_FILESIZE_EXCEEDED) && !answeredOther) {
                FailDownload(r, HttpOutcome::DataProcessingError, TooLargeText(shared.maxBytes));
            } else if ((transfer.tooLarge || code == CURLE_FILESIZE_EXCEEDED) && answeredOther) {
                // For an oversized error page the status matters more than the size: a 404 is
                // reported as a 404, while a 200 over the limit is a DataProcessingError.
                FailDownload(r, HttpOutcome::ProtocolError, StatusText(status));
            } else {
                std::string text = curl_easy_strerror(code);
                if (curlError[0] != '\0') text += std::string(": ") + curlError;
                FailDownload(r, HttpOutcome::ConnectionError, text);
            }
            break;
        }
        if (status >= 300 && status < 400) {
            char* location = nullptr;
            // curl resolves a relative Location into a full URL here, although it does not follow
            // it. Without one, as in a 304, the pointer is null and the response ends below as a
            // ProtocolError.
            curl_easy_getinfo(easy, CURLINFO_REDIRECT_URL, &location);
            if (location && location[0] != '\0') {
                if (redirects >= HttpDownload::kMaxRedirects) {
                    FailDownload(
                        r, HttpOutcome::ProtocolError,
                        "too many redirects (more than " + std::to_string(HttpDownload::kMaxRedirects) + ")");
                    break;
                }
                std::string why;
                ParsedUrl next;
                // Each target passes the same scheme and host check as CheckDownloadUrl, so a
                // permitted server cannot lead the download to a refused address.
                if (!ParseUrl(location, &next, &why) || !CheckParsed(next, &why)) {
                    FailDownload(r, HttpOutcome::ConnectionError, "redirect refused: " + why);
                    break;
                }
                // Copied because the string belongs to the easy handle and the next request
                // replaces it.
                url = location;
                continue;
            }
        }
        if (answered2xx) {
            SucceedDownload(r);
        } else {
            FailDownload(r, HttpOutcome::ProtocolError, StatusText(status));
        }
        break;
    }

    {
        // Has to come before the cleanup, or Cancel could wake a handle that is already freed.
        std::lock_guard lock(shared.multiMutex);
        shared.multi = nullptr;
    }
    curl_easy_cleanup(easy);
    curl_multi_cleanup(multi);
}

// Takes the pointer by value: this copy keeps the block alive after the owner has gone.
void Worker(std::shared_ptr<HttpDownload::Shared> shared) {
    RunDownload(*shared);
    Registry& registry = TheRegistry();
    std::lock_guard lock(registry.mutex);
    // Set only after the result is complete; the release pairs with the acquire in IsDone, so an
    // owner that sees `done` also sees the whole result.
    shared->done.store(true, std::memory_order_release);
    std::erase(registry.running, shared.get());
    --registry.inFlight;
    registry.idle.notify_all();
}

}  // namespace

// Checks the text of the URL and opens no connection.
bool CheckDownloadUrl(const std::string& url, std::string* error) {
    InitCurlOnce();
    ParsedUrl parsed;
    return ParseUrl(url, &parsed, error) && CheckParsed(parsed, error);
}

HttpDownload::HttpDownload() {
    // Constructed first, the registry outlives even a download object with static storage.
    TheRegistry();
}

HttpDownload::~HttpDownload() {
    // There is no thread if Start was never called or refused the URL.
    if (!thread_.joinable()) return;
    // The worker is past its network work by now, so this join is brief.
    if (shared_->done.load()) {
        thread_.join();
        return;
    }
    shared_->Cancel();
    Registry& registry = TheRegistry();
    std::unique_lock lock(registry.mutex);
    // A std::thread destroyed while joinable ends the program, so the registry takes it. The false
    // below joins just the orphans already done, which keeps this destructor from waiting for the
    // one it has just cancelled.
    registry.orphans.emplace_back(shared_, std::move(thread_));
    registry.JoinFinishedOrphans(lock, false);
}

bool HttpDownload::Start(const std::string& url, double timeoutSeconds, size_t maxBytes) {
    if (shared_ && !shared_->done.load()) {
        WarnStartWhileRunning();
        return false;
    }
    // The last worker is done, but its thread must be joined before `thread_` can be assigned
    // again.
    if (thread_.joinable()) thread_.join();
    InitCurlOnce();

    // A fresh block per download, which also ends the life of any reference Result gave out for
    // the last one.
    shared_ = std::make_shared<Shared>();
    shared_->url = url;
    shared_->timeoutSeconds = timeoutSeconds;
    shared_->maxBytes = maxBytes;

    std::string why;
    if (!CheckDownloadStart(url, timeoutSeconds, &why)) {
        // A refused URL still counts as started: the call returns true and the error arrives as a
        // finished result, so callers handle failures in one place.
        FailDownload(shared_->result, HttpOutcome::ConnectionError, std::move(why));
        shared_->done.store(true);
        return true;
    }
    Registry& registry = TheRegistry();
    {
        std::lock_guard lock(registry.mutex);
        // Counted before the thread exists, so that a JoinAll right after Start cannot miss it and
        // Worker never lowers the count first.
        ++registry.inFlight;
        registry.running.push_back(shared_.get());
    }
    thread_ = std::thread(Worker, shared_);
    return true;
}

bool HttpDownload::IsDone() const {
    return shared_ && shared_->done.load(std::memory_order_acquire);
}

const HttpResult& HttpDownload::Result() const {
    // Until `done` is set the worker may be writing its result, so a placeholder is returned
    // instead.
    return IsDone() ? shared_->result : PendingDownloadResult();
}

void HttpDownload::JoinAll() {
    Registry& registry = TheRegistry();
    std::unique_lock lock(registry.mutex);
    // Waits for downloads to run their course without cancelling them. Only orphans are joined
    // afterwards; a living owner still joins its own thread.
    registry.idle.wait(lock, [&] { return registry.inFlight == 0; });
    registry.JoinFinishedOrphans(lock, true);
}

int HttpDownload::InFlight() {
    Registry& registry = TheRegistry();
    std::lock_guard lock(registry.mutex);
    // Includes cancelled downloads of destroyed owners until their workers finish.
    return registry.inFlight;
}

}  // namespace kezo::platform
