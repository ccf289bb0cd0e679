// The remote data file as a hostile server may send it: parsed into the record as the boot does,
// with its cooldown text read as seconds.
#include <cstdint>
#include <string>

#include "boot/AdSettings.h"
#include "boot/LoadData_ATT.h"
#include "platform/core/Log.h"

extern "C" int LLVMFuzzerTestOneInput(const uint8_t* data, size_t size) {
    kezo::platform::Log::SetEcho(false);
    const std::string body(reinterpret_cast<const char*>(data), size);
    PelkMobileAds::Ix_DATA record;
    std::string error;
    if (PelkMobileAds::Ix_DATA::FromJson(body, record, &error))
        (void)PelkMobileAds::LoadData_ATT::ParseSeconds(record.TimeShowAds_Change);
    (void)PelkMobileAds::LoadData_ATT::ParseSeconds(body);
    return 0;
}
