// Costs of making sound: rendering recipes and scores (paid once per sound, then cached),
// loading a clip from the disk cache (every start), and mixing voices into the wave output
// (every frame of a captured run).
#include <benchmark/benchmark.h>

#include <filesystem>
#include <fstream>

#include "platform/audio/AudioCache.h"
#include "platform/audio/AudioDevice.h"
#include "platform/audio/Synth.h"
#include "platform/core/Log.h"

namespace kp = kezo::platform;

namespace {

std::string ReadFile(const std::string& path) {
    std::ifstream in(path);
    return std::string((std::istreambuf_iterator<char>(in)), std::istreambuf_iterator<char>());
}

const std::string kDemo = std::string(KEZO_SOURCE_DIR) + "/assets/sounds/demo/";

void BM_RenderPunchRecipe(benchmark::State& state) {
    const std::string text = ReadFile(kDemo + "punch.sound.json");
    std::string error;
    for (auto _ : state)
        benchmark::DoNotOptimize(kp::RenderSoundRecipe(text, "punch.sound.json", &error));
}
BENCHMARK(BM_RenderPunchRecipe)->Unit(benchmark::kMicrosecond);

void BM_RenderFourBarScore(benchmark::State& state) {
    const std::string text = ReadFile(kDemo + "groove.music.json");
    std::string error;
    for (auto _ : state)
        benchmark::DoNotOptimize(kp::RenderMusicScore(text, "groove.music.json", &error));
}
BENCHMARK(BM_RenderFourBarScore)->Unit(benchmark::kMillisecond);

void BM_LoadScoreFromCache(benchmark::State& state) {
    const auto dir = std::filesystem::temp_directory_path() / "kezo-bench-audio-cache";
    kp::AudioCache cache(dir.string());
    std::string error;
    kp::LoadSoundFile(kDemo + "groove.music.json", &cache, &error);
    for (auto _ : state)
        benchmark::DoNotOptimize(kp::LoadSoundFile(kDemo + "groove.music.json", &cache, &error));
    std::filesystem::remove_all(dir);
}
BENCHMARK(BM_LoadScoreFromCache)->Unit(benchmark::kMillisecond);

// One 60 Hz frame of mixing with N voices playing, half of them 3D.
void BM_WaveMixFrame(benchmark::State& state) {
    const auto path = std::filesystem::temp_directory_path() / "kezo-bench-mix.wav";
    std::string error;
    auto clip =
        kp::RenderSoundRecipe(ReadFile(kDemo + "heavy_hit.sound.json"), "heavy_hit.sound.json", &error);
    kp::WaveAudioDevice device(path.string());
    for (int i = 0; i < state.range(0); ++i) {
        kp::VoiceSettings v;
        v.clip = clip;
        v.loop = true;
        v.spatialBlend = i % 2 ? 1.0f : 0.0f;
        v.position = kp::Vec3(i, 0, 5);
        device.Play(v);
    }
    for (auto _ : state)
        device.Advance(1.0 / 60);
    device.Close();
    std::filesystem::remove(path);
}
BENCHMARK(BM_WaveMixFrame)->Arg(8)->Arg(32)->Unit(benchmark::kMicrosecond);

}  // namespace

BENCHMARK_MAIN();
