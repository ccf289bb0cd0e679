#pragma once
// Shared helpers for tests: temporary directories and a headless engine with its own data
// directory (tests never touch the player's store) and an optional assets directory.
#include <filesystem>
#include <fstream>
#include <iterator>
#include <memory>
#include <random>
#include <sstream>
#include <string>

#include "platform/core/Engine.h"

namespace kezo::testing {

class TempDir {
  public:
    TempDir() {
        std::random_device rd;
        path_ = std::filesystem::temp_directory_path() /
                ("kezo-test-" + std::to_string(rd()) + std::to_string(rd()));
        std::filesystem::create_directories(path_);
    }
    ~TempDir() {
        std::error_code ec;
        // A test may have taken the owner's rights on the directory away.
        std::filesystem::permissions(path_, std::filesystem::perms::owner_all,
                                     std::filesystem::perm_options::add, ec);
        std::filesystem::remove_all(path_, ec);
    }
    TempDir(const TempDir&) = delete;
    TempDir& operator=(const TempDir&) = delete;

    const std::filesystem::path& path() const { return path_; }
    std::string str() const { return path_.string(); }
    // The path of `name` in the directory.
    std::string File(const std::string& name) const { return (path_ / name).string(); }
    // Writes a file below the directory, creating folders.
    std::string Write(const std::string& relative, const std::string& text) const {
        auto file = path_ / relative;
        std::filesystem::create_directories(file.parent_path());
        std::ofstream(file, std::ios::binary) << text;
        return file.string();
    }

  private:
    std::filesystem::path path_;
};

// The bytes of a file, "" when it cannot be read.
inline std::string ReadFile(const std::string& path) {
    std::ifstream in(path, std::ios::binary);
    return std::string(std::istreambuf_iterator<char>(in), {});
}

// A headless engine for one test. `assets` may be empty for the source tree's assets.
struct TestEngine {
    TempDir data;
    std::unique_ptr<platform::Engine> engine;
    explicit TestEngine(const std::string& assets = "", bool openStore = true) {
        platform::EngineConfig config;
        config.assetsDir = assets;
        config.dataDir = data.str();
        config.headless = true;
        config.openStore = openStore;
        engine = std::make_unique<platform::Engine>(config);
    }
    platform::Engine* operator->() { return engine.get(); }
};

// The text of a file of the source tree's assets (`relative` to assets/), or "" when it is missing.
inline std::string ShippedFile(const std::string& relative) {
    std::ifstream in(std::string(KEZO_SOURCE_DIR) + "/assets/" + relative);
    std::stringstream text;
    text << in.rdbuf();
    return text.str();
}

}  // namespace kezo::testing
