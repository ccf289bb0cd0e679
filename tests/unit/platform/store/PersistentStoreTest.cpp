#include "platform/store/PersistentStore.h"

#include <gtest/gtest.h>
#include <signal.h>
#include <sys/wait.h>
#include <unistd.h>

#include <algorithm>
#include <cmath>
#include <cstdlib>
#include <filesystem>
#include <fstream>
#include <functional>
#include <iterator>
#include <limits>
#include <optional>

#include "TestSupport.h"
#include "platform/core/Log.h"

namespace kezo::platform {
namespace {

namespace fs = std::filesystem;

using testing::ReadFile;
using testing::TempDir;

void WriteAll(const std::string& path, const std::string& bytes) {
    std::ofstream out(path, std::ios::binary | std::ios::trunc);
    out << bytes;
}

std::unique_ptr<PersistentStore> OpenOk(const std::string& path) {
    std::string error;
    auto store = PersistentStore::Open(path, &error);
    EXPECT_NE(store, nullptr) << error;
    return store;
}

TEST(StoreValues, EmptyStoreReturnsDefaults) {
    TempDir dir;
    auto store = OpenOk(dir.File("prefs.db"));
    ASSERT_NE(store, nullptr);
    EXPECT_EQ(store->GetInt("levelReach", 1), 1);
    EXPECT_EQ(store->GetInt("Diamond"), 0);
    EXPECT_FLOAT_EQ(store->GetFloat("volumeMusic", 0.5f), 0.5f);
    EXPECT_EQ(store->GetString("currentCharName_shop"), "");
    EXPECT_EQ(store->GetString("name", "fallback"), "fallback");
    EXPECT_FALSE(store->HasKey("levelReach"));
}

TEST(StoreValues, ReadingAnotherTypeGivesTheDefault) {
    TempDir dir;
    auto store = OpenOk(dir.File("prefs.db"));
    ASSERT_NE(store, nullptr);
    enum Kind { Int, Float, String };
    const std::function<void(const std::string&)> writers[] = {
        [&](const std::string& k) { store->SetInt(k, 7); },
        [&](const std::string& k) { store->SetFloat(k, 2.25f); },
        [&](const std::string& k) { store->SetString(k, "seven"); },
    };
    for (int written : {Int, Float, String}) {
        SCOPED_TRACE(written);
        std::string key = "k" + std::to_string(written);
        writers[written](key);
        EXPECT_TRUE(store->HasKey(key));
        EXPECT_EQ(store->GetInt(key, -1), written == Int ? 7 : -1);
        EXPECT_EQ(store->GetFloat(key, -1.0f), written == Float ? 2.25f : -1.0f);
        EXPECT_EQ(store->GetString(key, "def"), written == String ? "seven" : "def");
    }
    // A write of another type replaces the value instead of adding a second one.
    store->SetInt("k2", 3);
    EXPECT_EQ(store->GetInt("k2", -1), 3);
    EXPECT_EQ(store->GetString("k2", "def"), "def");
}

TEST(StoreValues, HasDeleteAndDeleteAll) {
    TempDir dir;
    auto store = OpenOk(dir.File("prefs.db"));
    ASSERT_NE(store, nullptr);
    store->SetInt("a", 1);
    store->SetFloat("b", 1.5f);
    store->SetString("c", "");
    EXPECT_TRUE(store->HasKey("c")) << "an empty string is a value, not an absent key";
    EXPECT_EQ(store->GetString("c", "def"), "");

    EXPECT_TRUE(store->DeleteKey("a"));
    EXPECT_TRUE(store->DeleteKey("never-written"));
    EXPECT_FALSE(store->HasKey("a"));
    EXPECT_EQ(store->GetInt("a", 9), 9);
    EXPECT_TRUE(store->HasKey("b"));

    EXPECT_TRUE(store->DeleteAll());
    for (const char* key : {"a", "b", "c"})
        EXPECT_FALSE(store->HasKey(key)) << key;
    store->SetInt("a", 2);
    EXPECT_EQ(store->GetInt("a"), 2);
}

TEST(StoreValues, ReopenKeepsValuesExactly) {
    TempDir dir;
    std::string path = dir.File("nested/deeper/prefs.db");
    const std::string binary("with\0nul and \xc3\xa9", 15);
    {
        auto store = OpenOk(path);
        ASSERT_NE(store, nullptr);
        store->SetInt("levelReach", 12);
        store->SetInt("min", INT32_MIN);
        store->SetFloat("volumeMusic", 0.1f);
        store->SetFloat("nan", std::numeric_limits<float>::quiet_NaN());
        store->SetFloat("inf", -std::numeric_limits<float>::infinity());
        store->SetString("blob", binary);
        store->SetInt("gone", 5);
        store->DeleteKey("gone");
        EXPECT_TRUE(store->Save());
    }
    auto store = OpenOk(path);
    ASSERT_NE(store, nullptr);
    EXPECT_EQ(store->GetInt("levelReach"), 12);
    EXPECT_EQ(store->GetInt("min"), INT32_MIN);
    EXPECT_EQ(store->GetFloat("volumeMusic"), 0.1f);
    EXPECT_TRUE(std::isnan(store->GetFloat("nan", 1.0f)));
    EXPECT_EQ(store->GetFloat("inf"), -std::numeric_limits<float>::infinity());
    EXPECT_EQ(store->GetString("blob"), binary);
    EXPECT_FALSE(store->HasKey("gone"));
}

TEST(StoreValues, AnyUtf8TextIsAKey) {
    TempDir dir;
    std::string path = dir.File("prefs.db");
    const std::vector<std::string> keys = {
        "boughtGhiChú", "unlock_Màn chơi 1", "🥊 fighter", "x'); DELETE FROM kv; --", "\"quoted\"", "",
        "?1",
    };
    {
        auto store = OpenOk(path);
        ASSERT_NE(store, nullptr);
        for (size_t i = 0; i < keys.size(); ++i)
            store->SetInt(keys[i], static_cast<int>(i) + 100);
    }
    auto store = OpenOk(path);
    ASSERT_NE(store, nullptr);
    for (size_t i = 0; i < keys.size(); ++i)
        EXPECT_EQ(store->GetInt(keys[i]), static_cast<int>(i) + 100) << keys[i];
    EXPECT_FALSE(store->HasKey("boughtGhiChu")) << "keys compare byte for byte";
}

TEST(StoreDurability, ValueSurvivesSigkillRightAfterSet) {
    TempDir dir;
    std::string path = dir.File("prefs.db");
    auto watcher = OpenOk(path);
    ASSERT_NE(watcher, nullptr);
    watcher->SetInt("before", 1);

    pid_t child = ::fork();
    ASSERT_GE(child, 0);
    if (child == 0) {
        // The child must not touch the parent's connection; it opens its own like a second run would.
        std::string error;
        auto store = PersistentStore::Open(path, &error);
        if (!store) ::_exit(3);
        store->SetInt("Diamond", 4242);
        store->SetString("currentCharName_shop", "Btn_Fighter2");
        ::kill(::getpid(), SIGKILL);
        ::_exit(4);
    }
    int status = 0;
    ASSERT_EQ(::waitpid(child, &status, 0), child);
    ASSERT_TRUE(WIFSIGNALED(status)) << "child exited with " << WEXITSTATUS(status);
    EXPECT_EQ(WTERMSIG(status), SIGKILL);

    EXPECT_EQ(watcher->GetInt("Diamond"), 4242) << "an open connection sees the other process's commit";
    watcher.reset();
    auto reopened = OpenOk(path);
    ASSERT_NE(reopened, nullptr);
    EXPECT_EQ(reopened->GetInt("Diamond"), 4242);
    EXPECT_EQ(reopened->GetString("currentCharName_shop"), "Btn_Fighter2");
    EXPECT_EQ(reopened->GetInt("before"), 1);
}

// A real store file whose table pages were overwritten, as a torn disk write would leave it.
std::string DamagedDatabase(const std::string& scratch) {
    {
        auto store = OpenOk(scratch);
        for (int i = 0; i < 300; ++i)
            store->SetString("key" + std::to_string(i), std::string(200, 'v'));
    }
    std::string bytes = ReadFile(scratch);
    EXPECT_GT(bytes.size(), 3 * 4096u);
    for (size_t i = 4096; i < 3 * 4096 && i < bytes.size(); ++i)
        bytes[i] = static_cast<char>(0xA5);
    return bytes;
}

TEST(StoreCorruption, UnreadableFileIsMovedAsideAndReported) {
    TempDir dir;
    struct Case {
        const char* name;
        std::string bytes;
    };
    const Case cases[] = {
        {"garbage", "this is not a database, just some text a tool wrote over the store\n"},
        {"damaged", DamagedDatabase(dir.File("scratch.db"))},
    };
    for (const Case& c : cases) {
        SCOPED_TRACE(c.name);
        std::string path = dir.File(std::string(c.name) + ".db");
        WriteAll(path, c.bytes);

        LogCapture log;
        auto store = OpenOk(path);
        ASSERT_NE(store, nullptr);

        std::optional<fs::path> aside;
        for (const auto& entry : fs::directory_iterator(dir.path())) {
            std::string name = entry.path().filename().string();
            if (name.rfind(std::string(c.name) + ".db.corrupt-", 0) == 0 &&
                name.find("-wal") == std::string::npos && name.find("-shm") == std::string::npos)
                aside = entry.path();
        }
        ASSERT_TRUE(aside.has_value()) << "no moved-aside file";
        EXPECT_EQ(ReadFile(aside->string()), c.bytes) << "the old bytes are kept, not lost";
        // "<name>.db.corrupt-YYYYmmdd-HHMMSS"
        EXPECT_EQ(aside->filename().string().size(), std::string(c.name).size() + 3 + 9 + 15);

        int errors = 0;
        for (const auto& line : log.Lines()) {
            if (line.level != LogLevel::Error) continue;
            ++errors;
            EXPECT_NE(line.text.find(path), std::string::npos) << line.text;
            EXPECT_NE(line.text.find(aside->string()), std::string::npos) << line.text;
        }
        EXPECT_EQ(errors, 1);

        EXPECT_FALSE(store->HasKey("key1"));
        EXPECT_TRUE(store->SetInt("levelReach", 3));
        store.reset();
        auto again = OpenOk(path);
        ASSERT_NE(again, nullptr);
        EXPECT_EQ(again->GetInt("levelReach"), 3);
    }
}

TEST(StoreCorruption, SecondMoveInTheSameSecondGetsACounter) {
    TempDir dir;
    std::string path = dir.File("prefs.db");
    LogCapture log;
    for (int i = 0; i < 3; ++i) {
        WriteAll(path, "junk " + std::to_string(i));
        ASSERT_NE(OpenOk(path), nullptr);
    }
    std::vector<std::string> contents;
    for (const auto& entry : fs::directory_iterator(dir.path()))
        if (entry.path().filename().string().rfind("prefs.db.corrupt-", 0) == 0)
            contents.push_back(ReadFile(entry.path().string()));
    std::sort(contents.begin(), contents.end());
    EXPECT_EQ(contents, (std::vector<std::string>{"junk 0", "junk 1", "junk 2"}));
}

TEST(StoreOpen, ImpossiblePathsFailWithAClearError) {
    TempDir dir;
    WriteAll(dir.File("plainfile"), "x");
    fs::create_directory(dir.File("adir"));
    struct Case {
        std::string path;
        std::string mention;
    };
    const Case cases[] = {
        {dir.File("plainfile/sub/prefs.db"), dir.File("plainfile")},
        {dir.File("adir"), "not a regular file"},
        {"", "empty"},
    };
    for (const Case& c : cases) {
        std::string error;
        EXPECT_EQ(PersistentStore::Open(c.path, &error), nullptr) << c.path;
        EXPECT_NE(error.find(c.mention), std::string::npos) << error;
    }
    EXPECT_EQ(ReadFile(dir.File("plainfile")), "x");
    EXPECT_TRUE(fs::is_directory(dir.File("adir")));
}

class ScopedEnv {
  public:
    ScopedEnv(const char* name, const char* value) : name_(name) {
        if (const char* old = std::getenv(name)) old_ = old;
        if (value)
            ::setenv(name, value, 1);
        else
            ::unsetenv(name);
    }
    ~ScopedEnv() {
        if (old_)
            ::setenv(name_, old_->c_str(), 1);
        else
            ::unsetenv(name_);
    }

  private:
    const char* name_;
    std::optional<std::string> old_;
};

TEST(StoreOpen, DefaultDataDirFollowsXdgThenHome) {
    ScopedEnv home("HOME", "/home/player");
    {
        ScopedEnv xdg("XDG_DATA_HOME", "/data/xdg");
        EXPECT_EQ(DefaultDataDir(), "/data/xdg/kezo");
    }
    for (const char* ignored : {"", "relative/dir"}) {
        ScopedEnv xdg("XDG_DATA_HOME", ignored);
        EXPECT_EQ(DefaultDataDir(), "/home/player/.local/share/kezo") << ignored;
    }
    ScopedEnv xdg("XDG_DATA_HOME", nullptr);
    EXPECT_EQ(DefaultDataDir(), "/home/player/.local/share/kezo");
}

TEST(StoreOpen, EnsureDirectoryCreatesParents) {
    TempDir dir;
    std::string error;
    EXPECT_TRUE(EnsureDirectory(dir.File("a/b/c"), &error)) << error;
    EXPECT_TRUE(fs::is_directory(dir.File("a/b/c")));
    EXPECT_TRUE(EnsureDirectory(dir.File("a/b/c"), &error)) << "an existing directory is fine";
}

class StorePrefs : public ::testing::Test {
  protected:
    void TearDown() override { Prefs::Attach(nullptr); }
};

TEST_F(StorePrefs, WithoutStoreReadsDefaultAndWarnsOnEachWrite) {
    Prefs::Attach(nullptr);
    LogCapture log;
    EXPECT_EQ(Prefs::GetInt("levelReach", 1), 1);
    EXPECT_EQ(Prefs::GetFloat("volumeVoice", 1.0f), 1.0f);
    EXPECT_EQ(Prefs::GetString("x", "d"), "d");
    EXPECT_FALSE(Prefs::HasKey("x"));
    EXPECT_TRUE(log.Lines().empty()) << "reads stay quiet";

    Prefs::SetInt("Diamond", 5);
    Prefs::SetFloat("volumeMusic", 0.2f);
    Prefs::SetString("currentCharName_shop", "b");
    Prefs::DeleteKey("Diamond");
    Prefs::DeleteAll();
    Prefs::Save();
    ASSERT_EQ(log.Lines().size(), 6u);
    for (const auto& line : log.Lines())
        EXPECT_EQ(line.level, LogLevel::Warning) << line.text;
    EXPECT_EQ(log.Lines()[0].text, "Prefs: no persistent store attached; write of 'Diamond' dropped");
}

TEST_F(StorePrefs, ForwardsToTheAttachedStore) {
    TempDir dir;
    auto store = OpenOk(dir.File("prefs.db"));
    ASSERT_NE(store, nullptr);
    Prefs::Attach(store.get());
    EXPECT_EQ(Prefs::Attached(), store.get());
    Prefs::SetInt("levelReach", 4);
    Prefs::SetFloat("volumeMusic", 0.75f);
    Prefs::SetString("currentCharName_shop", "Btn_A");
    EXPECT_EQ(store->GetInt("levelReach"), 4);
    EXPECT_EQ(Prefs::GetFloat("volumeMusic"), 0.75f);
    EXPECT_EQ(Prefs::GetString("currentCharName_shop"), "Btn_A");
    Prefs::DeleteKey("levelReach");
    EXPECT_FALSE(Prefs::HasKey("levelReach"));
    Prefs::DeleteAll();
    EXPECT_FALSE(store->HasKey("volumeMusic"));
    Prefs::SetInt("Diamond", 1);
    Prefs::Save();

    Prefs::Attach(nullptr);
    EXPECT_EQ(Prefs::GetInt("Diamond", -1), -1);
    EXPECT_EQ(store->GetInt("Diamond"), 1);
}

}  // namespace
}  // namespace kezo::platform
