/*
 * Runs HttpDownload against loopback servers and checks the outcome, status, body and error text
 * it reports. Routes holds the canned replies, and Fetch carries one download from Start through
 * JoinAll to its Result, which the table-driven tests then compare with their rows. Tests that
 * must look at a download before it ends, or at one that is refused up front, drive the object
 * directly. JoinAll and InFlight are static and not tied to one object, so a download left running
 * by one test would show up in the checks of another.
 */
#include "platform/net/HttpDownload.h"

#include <arpa/inet.h>
#include <gtest/gtest.h>
#include <netinet/in.h>
#include <sys/socket.h>
#include <unistd.h>
#include <zlib.h>

#include <algorithm>
#include <chrono>
#include <map>
#include <string>
#include <vector>

#include "LoopbackServer.h"

namespace kezo::platform {
namespace {

using namespace std::chrono_literals;

using Reply = kezo::testing::LoopbackReply;
using TestServer = kezo::testing::LoopbackServer;

// Served as a body and compared as the expected body, so the success checks cover the exact bytes.
const std::string kJson = R"({"Version":3,"isReview_GG":1,"TimeShowAds_Change":"30"})";

// Replies by path. The redirects chain: /older leads to /old, which leads to /data.json, so one
// fetch of /older follows two hops. The two /big bodies of 100000 bytes exceed the 65536-byte cap
// the tests use, while /exact has 1000 bytes so that a test can place the cap right at its size or
// one below it. /slow answers after 3 s, /late after 300 ms.
std::map<std::string, Reply> Routes() {
    return {
        {"/data.json", {200, kJson, {"Content-Type: application/json"}}},
        {"/empty", {204, "", {}}},
        {"/missing", {404, "not found here", {}}},
        {"/broken", {500, "oops", {}}},
        {"/old", {302, "", {"Location: /data.json"}}},
        {"/older", {301, "", {"Location: /old"}}},
        {"/loop", {302, "", {"Location: /loop"}}},
        {"/away", {302, "", {"Location: http://example.com/data.json"}}},
        {"/nowhere", {302, "moved, but not saying where", {}}},
        {"/big", {200, std::string(100000, 'x'), {}}},
        {"/big-unannounced", {200, std::string(100000, 'y'), {}, false}},
        {"/exact", {200, std::string(1000, 'z'), {}}},
        {"/slow", {200, kJson, {}, true, 3000ms}},
        {"/late", {200, kJson, {}, true, 300ms}},
    };
}

// Runs one download to its end and returns its result by value, before the local object is
// destroyed. The checks are EXPECT and not ASSERT because gtest's ASSERT macros return without a
// value and so do not compile in a function that returns one.
HttpResult Fetch(const std::string& url, double timeout = 5.0,
                 size_t maxBytes = HttpDownload::kDefaultMaxBytes) {
    HttpDownload download;
    EXPECT_TRUE(download.Start(url, timeout, maxBytes));
    HttpDownload::JoinAll();
    EXPECT_TRUE(download.IsDone());
    return download.Result();
}

TEST(NetDownload, AnswersAndFailuresFromALoopbackServer) {
    TestServer server(Routes());
    struct Case {
        std::string path;
        size_t maxBytes;
        HttpOutcome outcome;
        long status;
        std::string bodyOrError;  // the body when ok, else a part of the error text
    };
    // The two /exact rows pin the edge of the cap: 1000 bytes pass with a cap of 1000 and fail
    // with 999. A redirect that is not followed keeps its own status, so /nowhere, /loop and /away
    // all report 302, but with different errors.
    const Case cases[] = {
        {"/data.json", 65536, HttpOutcome::Success, 200, kJson},
        {"/empty", 65536, HttpOutcome::Success, 204, ""},
        {"/exact", 1000, HttpOutcome::Success, 200, std::string(1000, 'z')},
        {"/old", 65536, HttpOutcome::Success, 200, kJson},
        {"/older", 65536, HttpOutcome::Success, 200, kJson},
        {"/missing", 65536, HttpOutcome::ProtocolError, 404, "HTTP status 404"},
        {"/broken", 65536, HttpOutcome::ProtocolError, 500, "HTTP status 500"},
        {"/nowhere", 65536, HttpOutcome::ProtocolError, 302, "HTTP status 302"},
        {"/big", 65536, HttpOutcome::DataProcessingError, 200, "response too large (more than 65536 bytes)"},
        {"/big-unannounced", 65536, HttpOutcome::DataProcessingError, 200, "response too large"},
        {"/exact", 999, HttpOutcome::DataProcessingError, 200, "response too large (more than 999 bytes)"},
        {"/loop", 65536, HttpOutcome::ProtocolError, 302, "too many redirects"},
        {"/away", 65536, HttpOutcome::ConnectionError, 302, "redirect refused: plain http is allowed only"},
    };
    for (const Case& c : cases) {
        // The cap is part of the trace because /exact appears twice and the path alone would not
        // tell the rows apart.
        SCOPED_TRACE(c.path + " max " + std::to_string(c.maxBytes));
        HttpResult r = Fetch(server.Url(c.path), 5.0, c.maxBytes);
        EXPECT_EQ(r.outcome, c.outcome) << HttpOutcomeName(r.outcome) << ": " << r.error;
        EXPECT_EQ(r.ok, c.outcome == HttpOutcome::Success);
        EXPECT_EQ(r.status, c.status);
        if (r.ok) {
            EXPECT_EQ(r.body, c.bodyOrError);
            EXPECT_EQ(r.error, "");
        } else {
            // Failures are matched by a part of the text, which lets a row leave out the rest of
            // the message, as /big-unannounced does.
            EXPECT_NE(r.error.find(c.bodyOrError), std::string::npos) << r.error;
        }
    }
    std::vector<std::string> requests = server.Requests();
    // One first request plus the redirects that were followed; the next Location must be refused
    // without asking the server again.
    EXPECT_EQ(std::count(requests.begin(), requests.end(), "/loop"), 1 + HttpDownload::kMaxRedirects);
    // A 404 is final: a second request would mean that the download retries.
    EXPECT_EQ(std::count(requests.begin(), requests.end(), "/missing"), 1);
}

TEST(NetDownload, SlowAnswerTimesOutInWallTime) {
    TestServer server(Routes());
    auto start = std::chrono::steady_clock::now();
    HttpResult r = Fetch(server.Url("/slow"), 1.0);
    // Taken before the server goes out of scope, so the time its shutdown needs is not counted.
    auto elapsed = std::chrono::steady_clock::now() - start;
    EXPECT_EQ(r.outcome, HttpOutcome::ConnectionError);
    EXPECT_EQ(r.error, "timed out after 1 s");
    // The time-out is 1 s and the answer comes after 3 s. The window from 0.9 s to 2.5 s leaves
    // room for timer error and a busy machine, yet stays below the moment the answer would arrive.
    EXPECT_GE(elapsed, 900ms);
    EXPECT_LT(elapsed, 2500ms) << "the 3 s answer must not be waited for";
}

// Hostile servers: one that never answers, one that drips a byte a second (each byte resets a
// read time-out, so only a deadline over the whole download ends it), and one whose small
// compressed body expands far past the cap.
std::string Gzip(const std::string& text) {
    // Zeroing leaves the allocator hooks null, which makes zlib use its default allocator.
    z_stream z{};
    // 15 is the largest window size (32 KB); adding 16 makes zlib write a gzip header and trailer,
    // which the Content-Encoding: gzip reply needs.
    EXPECT_EQ(deflateInit2(&z, 9, Z_DEFLATED, 15 + 16, 9, Z_DEFAULT_STRATEGY), Z_OK);
    // The bound depends on the stream's settings, so it is asked for after deflateInit2. A buffer
    // of this size lets one deflate call with Z_FINISH reach Z_STREAM_END without a loop.
    std::string out(deflateBound(&z, text.size()), '\0');
    // next_in may be declared without const, but deflate does not write to its input.
    z.next_in = reinterpret_cast<Bytef*>(const_cast<char*>(text.data()));
    z.avail_in = static_cast<uInt>(text.size());
    z.next_out = reinterpret_cast<Bytef*>(out.data());
    z.avail_out = static_cast<uInt>(out.size());
    EXPECT_EQ(deflate(&z, Z_FINISH), Z_STREAM_END);
    // Cuts the buffer from the bound to the bytes written; otherwise zero bytes would trail the
    // gzip stream in the reply.
    out.resize(z.total_out);
    deflateEnd(&z);
    return out;
}

TEST(NetDownload, HostileServersEndWithinTheDeadlineAndTheCap) {
    // Deflate shrinks a run of equal bytes by about 1000 to 1, so these 52,428,800 bytes become
    // roughly 51 KB. Counting the bytes received would not trip the cap; the unpacked bytes have
    // to be counted.
    const std::string bomb = Gzip(std::string(50 * 1024 * 1024, '{'));
    ASSERT_LT(bomb.size(), 100u * 1024) << "the compressed body itself fits the cap";
    // /drip would need more than 200 s to send its 200 spaces and the JSON, so a deadline of 2 s
    // has to cut it off in the middle of the body.
    TestServer server({
        {"/silent", {.status = 200, .body = kJson, .silent = true}},
        {"/drip", {.status = 200, .body = std::string(200, ' ') + kJson, .dripEvery = 1000ms}},
        {"/bomb", {.status = 200, .body = bomb, .headers = {"Content-Encoding: gzip"}}},
    });
    struct Case {
        const char* path;
        HttpOutcome outcome;
        const char* error;
    };
    const Case cases[] = {
        {"/silent", HttpOutcome::ConnectionError, "timed out after 2 s"},
        {"/drip", HttpOutcome::ConnectionError, "timed out after 2 s"},
        {"/bomb", HttpOutcome::DataProcessingError, "response too large (more than 65536 bytes)"},
    };
    for (const Case& c : cases) {
        SCOPED_TRACE(c.path);
        auto start = std::chrono::steady_clock::now();
        // No cap is passed, so /bomb meets the default one, and its expected text fixes that
        // default at 65536.
        HttpResult r = Fetch(server.Url(c.path), 2.0);
        auto elapsed = std::chrono::steady_clock::now() - start;
        EXPECT_EQ(r.outcome, c.outcome);
        EXPECT_EQ(r.error, c.error);
        EXPECT_FALSE(r.ok);
        // A failed download must not hand out more than the cap either.
        EXPECT_LE(r.body.size(), HttpDownload::kDefaultMaxBytes);
        EXPECT_LT(elapsed, 3500ms);
    }
}

TEST(NetDownload, RefusedConnectionAndTlsToAPlainServerFail) {
    int probe = ::socket(AF_INET, SOCK_STREAM, 0);
    // The port stays 0, so bind lets the system pick a free one; getsockname then reads it back
    // for the URL.
    sockaddr_in addr{};
    addr.sin_family = AF_INET;
    addr.sin_addr.s_addr = htonl(INADDR_LOOPBACK);
    ASSERT_EQ(::bind(probe, reinterpret_cast<sockaddr*>(&addr), sizeof addr), 0);
    socklen_t len = sizeof addr;
    ::getsockname(probe, reinterpret_cast<sockaddr*>(&addr), &len);
    ::close(probe);  // bound, never listening: nothing accepts on this port now
    HttpResult refused = Fetch("http://127.0.0.1:" + std::to_string(ntohs(addr.sin_port)) + "/data.json");
    EXPECT_EQ(refused.outcome, HttpOutcome::ConnectionError);
    // No HTTP answer arrived, so there is no status to report.
    EXPECT_EQ(refused.status, 0);
    EXPECT_NE(refused.error.find("onnect"), std::string::npos) << refused.error;

    TestServer server(Routes());
    // The server speaks plain HTTP, so the TLS handshake fails before a request can be answered.
    HttpResult tls = Fetch(server.Url("/data.json", "https"));
    EXPECT_EQ(tls.outcome, HttpOutcome::ConnectionError) << tls.error;
    EXPECT_NE(tls.error.find("SSL"), std::string::npos) << tls.error;
    EXPECT_TRUE(tls.body.empty());
}

TEST(NetDownload, RefusedUrlsFinishAtOnceWithoutTraffic) {
    const char* urls[] = {
        "http://example.com/uc?export=download&id=abc",
        "http://10.0.0.1/data.json",
        "http://127.0.0.1.example.com/",
        "file:///etc/passwd",
        "not a url",
    };
    for (const char* url : urls) {
        HttpDownload download;
        // Start returns true even for a refused URL. The refusal is found in the result, which is
        // ready without JoinAll.
        EXPECT_TRUE(download.Start(url, 5.0));
        EXPECT_TRUE(download.IsDone()) << url << " must be decided before any connection";
        EXPECT_EQ(HttpDownload::InFlight(), 0);
        EXPECT_EQ(download.Result().outcome, HttpOutcome::ConnectionError);
        // rfind with position 0 can match at the start alone, so this is a prefix test.
        EXPECT_EQ(download.Result().error.rfind("URL refused: ", 0), 0u) << download.Result().error;
    }
    HttpDownload plain;
    plain.Start("http://example.com/x", 5.0);
    EXPECT_EQ(plain.Result().error,
              "URL refused: plain http is allowed only to loopback hosts, not to example.com (use https)");
}

TEST(NetDownload, UrlRules) {
    struct Case {
        const char* url;
        bool allowed;
    };
    const Case cases[] = {
        {"https://drive.example.com/uc?export=download&id=abc", true},
        {"HTTPS://Drive.Example.com/", true},
        {"http://127.0.0.1:8080/x", true},
        {"http://127.200.3.4/", true},
        {"http://localhost/", true},
        {"http://LocalHost:9/", true},
        {"http://[::1]:99/", true},
        {"http://example.com/", false},
        {"http://128.0.0.1/", false},
        {"http://192.168.1.1/", false},
        {"http://localhost.example.com/", false},
        {"http://127.0.0.1.nip.io/", false},
        {"http://[::2]/", false},
        {"ftp://127.0.0.1/", false},
        {"file:///etc/passwd", false},
        {"gopher://localhost/", false},
        {"https://", false},
        {"", false},
        {"//example.com/", false},
    };
    for (const Case& c : cases) {
        std::string error;
        EXPECT_EQ(CheckDownloadUrl(c.url, &error), c.allowed) << c.url << ": " << error;
        // The error text has to be empty exactly when the URL is allowed; the string is new for
        // each row, so nothing carries over.
        EXPECT_EQ(error.empty(), c.allowed) << c.url;
    }
}

TEST(NetDownload, JoinAllWaitsAndDestroyingARunningDownloadIsSafe) {
    TestServer server(Routes());
    HttpDownload late;
    ASSERT_TRUE(late.Start(server.Url("/late"), 5.0));
    // Relies on the 300 ms delay of /late: the download must still be running for this check and
    // the next two.
    EXPECT_FALSE(late.IsDone());
    EXPECT_EQ(late.Result().outcome, HttpOutcome::Pending);
    EXPECT_FALSE(late.Start(server.Url("/data.json"), 5.0)) << "one download at a time per object";
    HttpDownload::JoinAll();
    ASSERT_TRUE(late.IsDone());
    EXPECT_EQ(late.Result().body, kJson);
    ASSERT_TRUE(late.Start(server.Url("/missing"), 5.0)) << "a finished object can start again";
    HttpDownload::JoinAll();
    // The second run replaces the first result; the old status was 200.
    EXPECT_EQ(late.Result().status, 404);

    auto start = std::chrono::steady_clock::now();
    {
        // Goes out of scope while the server still holds back its answer. With a time-out of 30 s,
        // cancelling is what can end this download within the 2 s allowed below.
        HttpDownload abandoned;
        ASSERT_TRUE(abandoned.Start(server.Url("/slow"), 30.0));
    }
    HttpDownload::JoinAll();
    EXPECT_EQ(HttpDownload::InFlight(), 0);
    EXPECT_LT(std::chrono::steady_clock::now() - start, 2000ms)
        << "destroying cancels instead of waiting 3 s";
}

}  // namespace
}  // namespace kezo::platform
