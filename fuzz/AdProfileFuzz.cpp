// Ad network behaviour profiles (--ads PROFILE), read from a file path as the ad host reads them.
#include <cstdint>
#include <string>

#include "FuzzSupport.h"
#include "platform/ads/AdProfile.h"

extern "C" int LLVMFuzzerTestOneInput(const uint8_t* data, size_t size) {
    using namespace kezo;
    platform::Log::SetEcho(false);
    static const fuzz::fs::path file = fuzz::Scratch() / "profile.json";
    fuzz::WriteFile(file, std::string_view(reinterpret_cast<const char*>(data), size));
    platform::AdProfile profile;
    std::string error;
    (void)platform::LoadAdProfile(file.string(), profile, &error);
    return 0;
}
