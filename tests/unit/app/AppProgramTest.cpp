// The program as a process: option errors, run outcomes and their exit codes, and kezo validate.
#include <gtest/gtest.h>
#include <spawn.h>
#include <sys/wait.h>

#include <fcntl.h>

#include <fstream>
#include <string>
#include <vector>

#include "TestSupport.h"
#include "platform/core/Json.h"

// Starts the real kezo binary as a child process and judges it by its exit code and its output.
// RunKezo sends both output streams to files in the test's temporary folder, waits for the child
// to end and returns everything in a Result. The tests rely on the exit codes: 0 for success, 1
// for a condition that did not hold or assets with problems, and 2 for bad options. The validate
// test builds small asset folders of its own.
extern char** environ;

namespace {

using kezo::testing::TempDir;

struct Result {
    // Stays -1 when the process cannot be started, which matches no exit code the tests expect.
    int code = -1;
    std::string out;
    std::string err;
};

std::string ReadAll(const std::string& path) {
    std::ifstream in(path);
    return std::string((std::istreambuf_iterator<char>(in)), std::istreambuf_iterator<char>());
}

// Runs the kezo binary with `args` (no shell) and collects its exit code and output.
Result RunKezo(const TempDir& dir, std::vector<std::string> args) {
    const std::string out = (dir.path() / "stdout").string(), err = (dir.path() / "stderr").string();
    posix_spawn_file_actions_t actions;
    posix_spawn_file_actions_init(&actions);
    // Files rather than pipes: the parent reads only after the child has ended, and a full pipe
    // would block the child for good. Each run truncates them, so a folder holds the output of its
    // latest run only.
    posix_spawn_file_actions_addopen(&actions, 1, out.c_str(), O_WRONLY | O_CREAT | O_TRUNC, 0644);
    posix_spawn_file_actions_addopen(&actions, 2, err.c_str(), O_WRONLY | O_CREAT | O_TRUNC, 0644);
    args.insert(args.begin(), KEZO_KEZO_BINARY);
    // These pointers lead into the strings of args, so args must not change from here until the
    // process is started. The list has to end with a null pointer.
    std::vector<char*> argv;
    for (std::string& a : args)
        argv.push_back(a.data());
    argv.push_back(nullptr);
    pid_t pid = 0;
    Result r;
    if (posix_spawn(&pid, KEZO_KEZO_BINARY, &actions, nullptr, argv.data(), environ) == 0) {
        int status = 0;
        waitpid(pid, &status, 0);
        // A child killed by a signal gets 128 plus the signal's number, as in a shell: signal 11
        // gives 139, which cannot pass for 0, 1 or 2.
        r.code = WIFEXITED(status) ? WEXITSTATUS(status) : 128 + WTERMSIG(status);
    }
    posix_spawn_file_actions_destroy(&actions);
    r.out = ReadAll(out);
    r.err = ReadAll(err);
    return r;
}

struct BadRun {
    std::vector<std::string> args;
    // A fragment looked for anywhere in the error output, so the wording around it is free to
    // change.
    const char* message;
};

TEST(AppProgram, BadOptionsExitTwoWithAMessage) {
    TempDir dir;
    const BadRun cases[] = {
        {{"--frames"}, "option --frames needs a value"},
        {{"--frames", "0"}, "--frames takes a number of 1 or more"},
        {{"--fps", "5000"}, "--fps takes a number from 1 to 1000"},
        {{"--size", "big"}, "--size takes WIDTHxHEIGHT"},
        {{"--screenshot", "later.png"}, "--screenshot takes FRAME:FILE"},
        {{"--seed", "-4"}, "--seed takes a whole number of 0 or more"},
        {{"--headless", "--until", "scene"}, "--until scene needs an argument: --until scene:VALUE"},
        {{"--headless", "--until", "sunrise"}, "this build has no condition 'sunrise'"},
        {{"--offscreen", "--frames", "3", "--screenshot", "9:x.png"}, "the run stops after 3 frames"},
        {{"--headless", "--audio", "speakers"}, "--audio speakers"},
        {{"--headless", "--record", "/nonexistent/kezo/rec.jsonl"},
         "cannot be created for the input recording"},
        {{"--headless", "--trace", "/nonexistent/kezo/t.jsonl"}, "cannot be created for the trace"},
    };
    for (const BadRun& c : cases) {
        // The data folder is put first in every case, so a run that wrongly gets past its options
        // still writes its data in the temporary folder.
        std::vector<std::string> args = {"--data-dir", (dir.path() / "data").string()};
        args.insert(args.end(), c.args.begin(), c.args.end());
        Result r = RunKezo(dir, args);
        EXPECT_EQ(r.code, 2) << c.args[0] << ": " << r.err;
        EXPECT_NE(r.err.find(c.message), std::string::npos) << r.err;
    }
}

TEST(AppProgram, UntilEndsTheRunOnceItHolds) {
    TempDir dir;
    const std::string data = (dir.path() / "data").string();
    // The frame limit is far beyond what is needed, so the message about frame 1 shows that the
    // condition ended the run and not the limit.
    Result held = RunKezo(dir, {"--headless", "--scene", "TestArena", "--frames", "100000", "--until",
                                "scene:TestArena", "--data-dir", data});
    EXPECT_EQ(held.code, 0) << held.err;
    EXPECT_NE(held.err.find("--until scene:TestArena held after frame 1"), std::string::npos) << held.err;
    Result missed = RunKezo(dir, {"--headless", "--scene", "TestArena", "--frames", "3", "--until",
                                  "scene:Other", "--data-dir", data});
    // A condition that never held gives 1, which a script can tell from the 2 of a bad option.
    EXPECT_EQ(missed.code, 1);
    EXPECT_NE(missed.err.find("--until scene:Other did not hold before the run ended"), std::string::npos);
}

TEST(AppProgram, WithoutASceneTheBootSceneStarts) {
    TempDir dir;
    // The remote data file is asked of a closed loopback port: tests never leave the machine.
    Result r = RunKezo(dir, {"--headless", "--frames", "3", "--until", "scene:Boot", "--remote-url",
                             "http://127.0.0.1:9/uc", "--data-dir", (dir.path() / "data").string()});
    // Exit code 0 means the condition held: the Boot scene was reached within three frames with no
    // --scene given.
    EXPECT_EQ(r.code, 0) << r.err;
}

// --help lists the game's options and the game's run conditions beside the program's own.
TEST(AppProgram, HelpListsTheGamesOptionsAndConditions) {
    TempDir dir;
    Result help = RunKezo(dir, {"--help"});
    EXPECT_EQ(help.code, 0) << help.err;
    for (const char* line : {"--job N", "--bot ", "scene:NAME", "level-complete", "game-over"})
        EXPECT_NE(help.out.find(line), std::string::npos) << line << "\n" << help.out;
    // Being listed is not enough: the game's own --job option must also be accepted by a run.
    Result r = RunKezo(dir, {"--headless", "--scene", "TestArena", "--frames", "1", "--job", "1",
                             "--data-dir", (dir.path() / "data").string()});
    EXPECT_EQ(r.code, 0) << r.err;
}

// The game's own checks need the ad settings of the shipped assets in any folder they validate,
// and the scene they name first ("Menu"; the build lists below hold it).
void WriteShippedAdSettings(const TempDir& assets) {
    std::string text;
    // Copied from the source tree instead of written out here, so the settings stay in step with
    // what the game ships.
    kezo::platform::ReadTextFile(std::string(KEZO_SOURCE_DIR) + "/assets/data/AdSettingsData.json", text);
    assets.Write("data/AdSettingsData.json", text);
    assets.Write("scenes/Menu.json", R"({"objects": []})");
}

TEST(AppProgram, ValidateListsBrokenAssets) {
    TempDir dir;
    TempDir assets;
    WriteShippedAdSettings(assets);
    // The three problems counted below are the missing Gone.json, the unknown component type in
    // Broken.json and the cut-off JSON in Half.json. Broken.json is not in this list, so
    // validation must look at scene files beyond those the build names.
    assets.Write("build.json", R"({"scenes": ["scenes/Good.json", "scenes/Gone.json", "scenes/Menu.json"]})");
    assets.Write("scenes/Good.json", R"({"objects": [{"name": "Box"}]})");
    assets.Write("scenes/Broken.json",
                 R"({"objects": [{"name": "Box", "components": [{"type": "NoSuchThing"}]}]})");
    assets.Write("data/Half.json", R"({"a": )");
    Result r = RunKezo(dir, {"validate", "--assets", assets.str()});
    EXPECT_EQ(r.code, 1) << r.out << r.err;
    EXPECT_NE(r.out.find("3 problems found"), std::string::npos) << r.out;
    EXPECT_NE(r.out.find("Half.json"), std::string::npos) << r.out;
    EXPECT_NE(r.out.find("build.json: scenes[1]: scenes/Gone.json does not exist"), std::string::npos)
        << r.out;
    EXPECT_NE(r.out.find("NoSuchThing"), std::string::npos) << r.out;

    // The same helper files without the three problems: exit code 0 here shows that the count
    // above owes nothing to the helper's own files.
    TempDir clean;
    WriteShippedAdSettings(clean);
    clean.Write("build.json", R"({"scenes": ["scenes/Good.json", "scenes/Menu.json"]})");
    clean.Write("scenes/Good.json", R"({"objects": []})");
    Result ok = RunKezo(dir, {"validate", "--assets", clean.str()});
    EXPECT_EQ(ok.code, 0) << ok.out << ok.err;
    EXPECT_NE(ok.out.find("no problems found"), std::string::npos);
}

}  // namespace
