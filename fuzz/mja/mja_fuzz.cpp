// The MJA reader on any bytes: the index walk, then every picture shown once
// in turn (decoded with its alpha picture when the flags say so).
//
//   clang++ -fsanitize=fuzzer,address -std=c++20 -Isrc -Ifuzz fuzz/mja/mja_fuzz.cpp \
//     src/layer/mja.cpp src/graphics/{jpg_loader,surface,geometry}.cpp src/base/log.cpp src/file/*.cpp \
//     src/platform/{clock,file_system,charset}.cpp $(pkg-config --cflags --libs libjpeg) -o mja_fuzz
//   ./mja_fuzz fuzz/mja/corpus
#include <cstdint>
#include <memory>

#include "common/input_files.h"
#include "layer/mja.h"
#include "platform/clock.h"

extern "C" int LLVMFuzzerTestOneInput(const uint8_t* data, size_t size) {
    velmora::platform::UseVirtualClock();
    velmora::fuzz::CInputFiles files("input.mja", data, size);
    std::shared_ptr<velmora::CFile> file = files.Create();
    if (file->Open("input.mja")) return 0;
    auto target = std::make_shared<velmora::CSurface>();
    velmora::CMja movie;
    if (movie.Open(target, file, false)) return 0;
    movie.Update();
    // Whatever the frame rate, a long step reaches each of the first
    // pictures in turn.
    for (size_t i = 0; i < movie.GetPictureCount() && i < 64 && movie.IsPlaying(); ++i) {
        velmora::platform::AdvanceVirtualClock(uint64_t(1) << 20);
        movie.Update();
    }
    return 0;
}
