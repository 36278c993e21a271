// The sound card through SDL: one device opened at start-up, stereo signed
// 16-bit at 48 kHz or the rate the device prefers.
#pragma once

#include <memory>
#include <string>

#include "platform/audio_output.h"

namespace velmora::platform {

// Null (and error says why) when no device can be opened: no sound server,
// or SDL_AUDIODRIVER=dummy.
std::unique_ptr<IAudioOutput> OpenSdlAudioOutput(std::string& error);

}  // namespace velmora::platform
