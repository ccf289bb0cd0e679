/*
 * Checks how OpenExternalUrl hands an address to an outside program, using a recording shell
 * script in place of a browser. FakeOpener writes the script, the test installs it with
 * SetBrowserProgram, and WaitForRecord picks up what the started process wrote. The chosen program
 * and the KEZO_BROWSER variable are process-wide state, so the tests put them back for whatever
 * runs next.
 */
#include "platform/net/SystemBrowser.h"

#include <gtest/gtest.h>
#include <sys/stat.h>
#include <unistd.h>

#include <chrono>
#include <cstdlib>
#include <filesystem>
#include <fstream>
#include <iterator>
#include <thread>

#include "platform/core/Log.h"

namespace kezo::platform {
namespace {

namespace fs = std::filesystem;
using namespace std::chrono_literals;

// A stand-in opener that records how many arguments it got and each one on its own line, then
// renames the record into place so the test never reads half a file.
class FakeOpener {
  public:
    FakeOpener() {
        // mkdtemp overwrites the six X characters in place, so afterwards pattern holds the real
        // directory name.
        std::string pattern = (fs::temp_directory_path() / "kezo-browser-XXXXXX").string();
        EXPECT_NE(::mkdtemp(pattern.data()), nullptr);
        dir_ = pattern;
        script_ = (dir_ / "opener").string();
        record_ = (dir_ / "record").string();
        std::ofstream out(script_);
        // The first line of the record is the argument count. An address split at a space would
        // give 2 there instead of 1.
        out << "#!/bin/sh\n"
            << "printf '%s\\n' \"$#\" \"$@\" > '" << record_ << ".tmp'\n"
            << "mv '" << record_ << ".tmp' '" << record_ << "'\n";
        // Closed before it is run: this flushes the text, and Linux refuses to execute a file that
        // is still open for writing.
        out.close();
        ::chmod(script_.c_str(), 0755);
    }
    ~FakeOpener() {
        SetBrowserProgram("");
        std::error_code ec;
        // The overload with an error code does not throw on a failed removal, which matters in a
        // destructor.
        fs::remove_all(dir_, ec);
    }
    const std::string& Program() const { return script_; }

    // The record the opener wrote, or "" if it did not run within a few seconds.
    std::string WaitForRecord() {
        // The opener is a separate process, so its record is polled for, every 10 ms for about 5
        // s.
        for (auto waited = 0ms; waited < 5000ms; waited += 10ms) {
            std::ifstream in(record_);
            if (in) {
                std::string text(std::istreambuf_iterator<char>(in), {});
                // Removed so that the next call waits for a new record and does not return this
                // one again.
                fs::remove(record_);
                return text;
            }
            std::this_thread::sleep_for(10ms);
        }
        return "";
    }
    // Looks for the temporary name too, which catches an opener that is between writing and
    // renaming.
    bool Ran() const { return fs::exists(record_) || fs::exists(record_ + ".tmp"); }

  private:
    fs::path dir_;
    std::string script_;
    std::string record_;
};

TEST(NetBrowser, UrlArrivesAsOneIntactArgument) {
    FakeOpener opener;
    SetBrowserProgram(opener.Program());
    const std::string urls[] = {
        "https://play.example.com/store/apps/details?id=com.kezo.game&hl=vi",
        "http://example.com/a b;touch /tmp/kezo-pwned;$(id)`id`'\"&|>x",
        "HTTPS://example.com/Màn chơi?q=GhiChú#frag",
    };
    for (const std::string& url : urls) {
        ASSERT_TRUE(OpenExternalUrl(url)) << url;
        EXPECT_EQ(opener.WaitForRecord(), "1\n" + url + "\n");
    }
    // Would exist if a shell had interpreted the second address and run its touch command.
    EXPECT_FALSE(fs::exists("/tmp/kezo-pwned"));
}

TEST(NetBrowser, NonWebAddressesAreRefusedWithAWarning) {
    FakeOpener opener;
    SetBrowserProgram(opener.Program());
    const char* urls[] = {
        "",
        "file:///etc/passwd",
        "javascript:alert(1)",
        "ftp://example.com/",
        "-http://example.com",
        "http://",
        "https:///path",
        "market://details?id=x",
        "http://example.com/\nsecond line",
    };
    for (const char* url : urls) {
        // A new capture for each address, so exactly one warning per refusal can be checked.
        LogCapture log;
        EXPECT_FALSE(OpenExternalUrl(url)) << url;
        ASSERT_EQ(log.Lines().size(), 1u) << url;
        EXPECT_EQ(log.Lines()[0].level, LogLevel::Warning);
        EXPECT_EQ(log.Lines()[0].text.rfind("OpenExternalUrl: refused to open", 0), 0u)
            << log.Lines()[0].text;
    }
    // Gives an opener started by mistake time to leave a trace before the check.
    std::this_thread::sleep_for(50ms);
    EXPECT_FALSE(opener.Ran());
}

TEST(NetBrowser, ProgramComesFromSetterThenEnvironmentThenXdgOpen) {
    const char* old = std::getenv("KEZO_BROWSER");
    // Copied at once, because changing the environment can invalidate the pointer from getenv;
    // later, old is compared with null but not read.
    std::string saved = old ? old : "";
    SetBrowserProgram("");
    ::unsetenv("KEZO_BROWSER");
    EXPECT_EQ(BrowserProgram(), "xdg-open");
    ::setenv("KEZO_BROWSER", "/opt/browser one", 1);
    EXPECT_EQ(BrowserProgram(), "/opt/browser one");
    // KEZO_BROWSER is still set here, which shows that the setter wins.
    SetBrowserProgram("/usr/bin/true");
    EXPECT_EQ(BrowserProgram(), "/usr/bin/true");
    // An empty name clears the setter's choice, so the environment counts again below.
    SetBrowserProgram("");

    ::setenv("KEZO_BROWSER", "/nonexistent/kezo-opener", 1);
    LogCapture log;
    EXPECT_FALSE(OpenExternalUrl("https://example.com/"));
    EXPECT_TRUE(log.Contains("OpenExternalUrl: cannot start /nonexistent/kezo-opener")) << log.Lines().size();

    if (old)
        ::setenv("KEZO_BROWSER", saved.c_str(), 1);
    else
        ::unsetenv("KEZO_BROWSER");
}

}  // namespace
}  // namespace kezo::platform
