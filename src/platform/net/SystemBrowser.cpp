#include "platform/net/SystemBrowser.h"

#include <fcntl.h>
#include <spawn.h>
#include <sys/wait.h>

#include <cstdlib>
#include <cstring>
#include <mutex>
#include <vector>

#include "platform/core/Log.h"

#if defined(__EMSCRIPTEN__)
#include <emscripten.h>
#endif

extern char** environ;

namespace kezo::platform {
namespace {

struct BrowserState {
    std::mutex mutex;
    std::string program;
    // Openers started earlier; reaped without blocking so they do not linger as zombies.
    std::vector<pid_t> children;
};

BrowserState& State() {
    static BrowserState state;
    return state;
}

bool StartsWithNoCase(const std::string& text, const char* prefix) {
    size_t n = std::strlen(prefix);
    return text.size() >= n && strncasecmp(text.c_str(), prefix, n) == 0;
}

// Only web addresses: a file:, javascript: or custom-scheme address would let data pick a program.
bool IsWebUrl(const std::string& url, std::string* why) {
    size_t rest = 0;
    if (StartsWithNoCase(url, "https://"))
        rest = 8;
    else if (StartsWithNoCase(url, "http://"))
        rest = 7;
    else {
        *why = "only http and https addresses are opened";
        return false;
    }
    if (url.size() == rest || url[rest] == '/') {
        *why = "the address has no host";
        return false;
    }
    for (unsigned char c : url) {
        if (c < 0x20 || c == 0x7f) {
            *why = "the address contains a control character";
            return false;
        }
    }
    return true;
}

[[maybe_unused]] void ReapFinished(BrowserState& state) {  // no children on the web
    std::erase_if(state.children, [](pid_t pid) {
        int status = 0;
        pid_t r = ::waitpid(pid, &status, WNOHANG);
        return r == pid || r < 0;
    });
}

}  // namespace

void SetBrowserProgram(const std::string& program) {
    std::lock_guard lock(State().mutex);
    State().program = program;
}

std::string BrowserProgram() {
    {
        std::lock_guard lock(State().mutex);
        if (!State().program.empty()) return State().program;
    }
    const char* env = std::getenv("KEZO_BROWSER");
    return env && env[0] != '\0' ? std::string(env) : std::string("xdg-open");
}

bool OpenExternalUrl(const std::string& url) {
    std::string why;
    if (!IsWebUrl(url, &why)) {
        // The address may be long or hold control characters; a cleaned head is enough to recognise it.
        std::string shown = url.substr(0, 64);
        for (char& c : shown)
            if (static_cast<unsigned char>(c) < 0x20 || c == 0x7f) c = '?';
        Log::Warning("OpenExternalUrl: refused to open '" + shown + "': " + why);
        return false;
    }
#if defined(__EMSCRIPTEN__)
    // A page has no opener program: the address opens in a new tab, cut off from the game's page.
    // (With "noopener" the browser returns no window, so there is nothing to check.)
    EM_ASM({ window.open(UTF8ToString($0), "_blank", "noopener"); }, url.c_str());
    return true;
#else
    std::string program = BrowserProgram();

    posix_spawn_file_actions_t actions;
    posix_spawn_file_actions_init(&actions);
    // The opener must not read the game's input.
    posix_spawn_file_actions_addopen(&actions, 0, "/dev/null", O_RDONLY, 0);

    std::vector<char> programArg(program.begin(), program.end());
    programArg.push_back('\0');
    std::vector<char> urlArg(url.begin(), url.end());
    urlArg.push_back('\0');
    char* argv[] = {programArg.data(), urlArg.data(), nullptr};

    pid_t pid = 0;
    int rc = ::posix_spawnp(&pid, program.c_str(), &actions, nullptr, argv, environ);
    posix_spawn_file_actions_destroy(&actions);
    if (rc != 0) {
        Log::Warning("OpenExternalUrl: cannot start " + program + ": " + std::strerror(rc));
        return false;
    }
    BrowserState& state = State();
    std::lock_guard lock(state.mutex);
    ReapFinished(state);
    state.children.push_back(pid);
    return true;
#endif
}

}  // namespace kezo::platform
