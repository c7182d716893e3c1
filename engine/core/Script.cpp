/*
 * Hands a script's delayed calls, routines and survival across scenes to the engine, reached
 * through the script's object; the script passes itself or its object along and stores nothing
 * here.
 */
#include "engine/core/Script.h"

#include "engine/core/Engine.h"

namespace engine {

void Script::scheduleCall(std::function<void()> fn, double seconds) {
  object().engine().schedule(*this, std::move(fn), seconds);
}

void Script::cancelScheduled() { object().engine().cancelScheduled(*this); }

void Script::startRoutine(Routine routine) {
  object().engine().startRoutine(*this, std::move(routine));
}

void Script::stopAllRoutines() { object().engine().stopRoutines(*this); }

void Script::keepAcrossScenes() { object().engine().keepAcrossScenes(object()); }

}  // namespace engine
