// Scene and template files: the fuzzer's bytes become a scene (first byte even) or a template that
// a scene places twice (odd), loaded with the shipped templates beside them and run a few frames.
#include <cstdint>
#include <string>

#include "FuzzSupport.h"
#include "platform/core/Resources.h"
#include "platform/core/Scene.h"

extern "C" int LLVMFuzzerTestOneInput(const uint8_t* data, size_t size) {
    using namespace kezo;
    if (size == 0) return 0;
    static const std::string assets = fuzz::AssetsWithOwn({"scenes", "templates"});
    platform::Engine& engine = fuzz::TheEngine(assets);
    const std::string text(reinterpret_cast<const char*>(data) + 1, size - 1);
    const fuzz::fs::path dir(assets);
    if (data[0] % 2 == 0) {
        fuzz::WriteFile(dir / "scenes" / "FuzzScene.json", text);
    } else {
        // Templates are cached by name; a fresh name each time reads the new bytes.
        static int serial = 0;
        const std::string name = "FuzzTemplate" + std::to_string(serial++ % 2);
        platform::Resources::Clear();
        fuzz::WriteFile(dir / "templates" / "Fuzz" / (name + ".json"), text);
        fuzz::WriteFile(dir / "scenes" / "FuzzScene.json",
                        R"({"objects": [{"template": "Fuzz/)" + name +
                            R"("}, {"name": "Holder", "children": [{"template": "Fuzz/)" + name +
                            R"("}]}]})");
    }
    if (engine.scenes().LoadNow("FuzzScene")) engine.RunFrames(3);
    return 0;
}
