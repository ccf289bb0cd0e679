#pragma once
// Opens a web address in the user's browser through the desktop's opener program, started
// directly with the address as its only argument (no shell ever sees it).
#include <string>

namespace kezo::platform {

// Starts the opener for an http:// or https:// `url` and returns without waiting for it. Returns
// false, with a warning in the log, for any other address or when the program cannot be started.
bool OpenExternalUrl(const std::string& url);

// Makes `program` (a name looked up in PATH, or a path; never a command line) the opener; empty
// restores the default: $KEZO_BROWSER when set and not empty, else "xdg-open".
void SetBrowserProgram(const std::string& program);

// The program OpenExternalUrl would start now.
std::string BrowserProgram();

}  // namespace kezo::platform
