#pragma once
// The download rules both HTTP backends apply (engine use, HttpDownload*.cpp): which scheme and
// host a download, or a redirect, may go to. The backends parse URLs with their own client's
// parser, so the host checked is the host the client connects to.
#include <string>

namespace kezo::platform {

// True for https, and for http to a loopback host; otherwise false with `error` (when not null)
// saying why. `scheme` is lower case.
bool CheckSchemeAndHost(const std::string& scheme, const std::string& host, std::string* error);

// "%g" seconds, as the time-out texts show them.
std::string SecondsText(double seconds);

}  // namespace kezo::platform
