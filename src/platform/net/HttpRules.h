#pragma once
// The download rules both HTTP backends apply (engine use, HttpDownload*.cpp): which scheme and
// host a download, or a redirect, may go to, what a download must be given to start, and the
// texts a download ends with. The backends parse URLs with their own client's parser, so the host
// checked is the host the client connects to.
#include <cstddef>
#include <string>

#include "platform/net/HttpDownload.h"

namespace kezo::platform {

// True for https, and for http to a loopback host; otherwise false with `error` (when not null)
// saying why. `scheme` is lower case.
bool CheckSchemeAndHost(const std::string& scheme, const std::string& host, std::string* error);

// True when a download of `url` that must end within `timeoutSeconds` may start; otherwise false
// with `error` saying why ("invalid time-out ...", "URL refused: ..."), and the download ends at
// once as a ConnectionError without any network traffic.
bool CheckDownloadStart(const std::string& url, double timeoutSeconds, std::string* error);
// Logs that Start was called while the download before was still running (the call is ignored).
void WarnStartWhileRunning();

// Ends `r` as a success (the status and body are the backend's).
void SucceedDownload(HttpResult& r);
// Ends `r` as failed with `outcome` and `error`.
void FailDownload(HttpResult& r, HttpOutcome outcome, std::string error);
// The result a download shows until it is done.
const HttpResult& PendingDownloadResult();

// The error texts of a download that ran out of time, of a body over the cap, and of an answer
// that was not a success.
std::string TimedOutText(double timeoutSeconds);
std::string TooLargeText(size_t maxBytes);
std::string StatusText(long status);

}  // namespace kezo::platform
