// Input scripts (--input FILE), read as the program reads them before a run.
#include <cstdint>
#include <string>
#include <vector>

#include "FuzzSupport.h"
#include "platform/input/InputScript.h"

extern "C" int LLVMFuzzerTestOneInput(const uint8_t* data, size_t size) {
    using namespace kezo;
    platform::Log::SetEcho(false);
    // The path is made once per process, and each input overwrites the same file.
    static const fuzz::fs::path file = fuzz::Scratch() / "script.jsonl";
    fuzz::WriteFile(file, std::string_view(reinterpret_cast<const char*>(data), size));
    std::vector<platform::InputEvent> events;
    std::string error;
    // Events that load are also formatted back to text, so the formatter meets whatever values the
    // reader accepts. The results are discarded.
    if (platform::LoadInputScript(file.string(), events, &error))
        for (const platform::InputEvent& e : events)
            (void)platform::FormatInputLine(e);
    return 0;
}
