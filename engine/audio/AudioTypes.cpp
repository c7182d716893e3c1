/*
 * Adds AudioSource to the type registry under its component type.
 */
#include "engine/audio/AudioTypes.h"

#include "engine/audio/Audio.h"
#include "engine/core/Type.h"

namespace engine {

void registerAudioTypes() { types().add<AudioSource>(); }

}  // namespace engine
