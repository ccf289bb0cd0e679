#pragma once
// What the harnesses share: a scratch assets folder that sees the shipped assets (each top folder
// linked) with one file of the fuzzer's bytes in it, and one headless engine on that folder.
#include <unistd.h>

#include <algorithm>
#include <cstdint>
#include <cstdlib>
#include <filesystem>
#include <fstream>
#include <initializer_list>
#include <memory>
#include <string>
#include <string_view>

#include "platform/anim/Animator.h"
#include "platform/audio/AudioSystem.h"
#include "platform/core/Engine.h"
#include "platform/core/Log.h"
#include "platform/physics/PhysicsSystem.h"
#include "platform/render/RenderSystem.h"

namespace kezo::fuzz {

namespace fs = std::filesystem;

// A folder under the temp directory, removed at exit.
inline const fs::path& Scratch() {
    static const fs::path path = [] {
        std::string pattern = (fs::temp_directory_path() / "kezo-fuzz-XXXXXX").string();
        if (!::mkdtemp(pattern.data())) std::abort();
        std::atexit([] {
            std::error_code ec;
            fs::remove_all(Scratch(), ec);
        });
        return fs::path(pattern);
    }();
    return path;
}

inline void WriteFile(const fs::path& path, std::string_view bytes) {
    fs::create_directories(path.parent_path());
    std::ofstream(path, std::ios::binary | std::ios::trunc)
        .write(bytes.data(), static_cast<std::streamsize>(bytes.size()));
}

// An assets folder holding links to every shipped top folder, except that the folders named in
// `own` are real ones (holding links to the shipped files) which the harness writes into.
inline std::string AssetsWithOwn(std::initializer_list<std::string> own) {
    const fs::path assets = Scratch() / "assets";
    if (!fs::exists(assets)) {
        const fs::path shipped = KEZO_FUZZ_ASSETS;
        fs::create_directories(assets);
        for (const auto& entry : fs::directory_iterator(shipped)) {
            const std::string name = entry.path().filename().string();
            if (std::find(own.begin(), own.end(), name) == own.end()) {
                fs::create_symlink(entry.path(), assets / name);
                continue;
            }
            fs::create_directories(assets / name);
            for (const auto& inner : fs::directory_iterator(entry.path()))
                fs::create_symlink(inner.path(), assets / name / inner.path().filename());
        }
        for (const std::string& name : own)
            fs::create_directories(assets / name);
    }
    return assets.string();
}

// One engine for the whole run, as the program makes it for a headless run; quiet log.
inline platform::Engine& TheEngine(const std::string& assets, bool openStore = false) {
    // Never destroyed: the engine would outlive the static handle table its objects resolve through.
    static platform::Engine* engine = nullptr;
    if (!engine) {
        platform::Log::SetEcho(false);
        platform::EngineConfig config;
        config.assetsDir = assets;
        config.dataDir = (Scratch() / "data").string();
        config.openStore = openStore;
        engine = new platform::Engine(config);
        platform::PhysicsSystem::Install(*engine);
        platform::AnimationSystem::Install(*engine);
        platform::AudioSystem::Install(*engine, platform::AudioDeviceOptions{"null", "", 44100});
        platform::RenderSystem::Install(*engine, platform::RenderDeviceDef{});
    }
    return *engine;
}

}  // namespace kezo::fuzz
