// Registers audio/'s components (AudioSource) with the type registry, so scene files can name them.
// Safe to call more than once.
#pragma once

namespace engine {

void registerAudioTypes();

}  // namespace engine
