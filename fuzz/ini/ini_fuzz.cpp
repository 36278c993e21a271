// system.ini and the tag settings on any bytes.
#include <cstdint>
#include <span>

#include "file/ini.h"

extern "C" int LLVMFuzzerTestOneInput(const uint8_t* data, size_t size) {
    velmora::CIni ini;
    ini.Parse(std::span<const uint8_t>(data, size));
    (void)ini.GetInt("WINDOWS", "WIDTH", 800);
    (void)ini.GetString("WINDOWS", "CHARSET");
    return 0;
}
