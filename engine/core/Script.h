// Script: the base of every game behaviour class.
//
// The engine creates a script with its scene and calls it at fixed moments (see
// docs/frame-order.md): onCreate, onSceneStart, onEnable/onDisable, onFrame, trigger entries,
// contacts and focus changes. A script's fields are filled in from the scene file before its
// onCreate; its operations are bound to buttons by name.
#pragma once

#include <functional>
#include <string>
#include <type_traits>

#include "engine/core/Object.h"
#include "engine/core/Routine.h"
#include "engine/core/Type.h"

namespace engine {

class Collider;  // physics, engine/physics
struct Contact;

class Script : public Component {
 public:
  virtual void onFrame() {}
  virtual void onTriggerEntry(Collider& /*other*/) {}
  virtual void onContact(const Contact& /*contact*/) {}
  virtual void onFocus(bool /*hasFocus*/) {}

 protected:
  // Calls one of this script's own operations after `seconds` of game time. Calls due in the same
  // frame run in the order they were scheduled; they die with the object, and still run while it
  // is switched off.
  template <class C>
  void schedule(void (C::*op)(), double seconds) {
    static_assert(std::is_base_of_v<Script, C>);
    C* self = static_cast<C*>(this);
    scheduleCall([self, op] { (self->*op)(); }, seconds);
  }
  // Drops every delayed call of this script that has not run yet.
  void cancelScheduled();

  // Starts a timed routine owned by this script (see Routine.h).
  void startRoutine(Routine routine);
  void stopAllRoutines();

  // Keeps this script's object (moved to the top level) alive across scene loads.
  void keepAcrossScenes();

  // The long-lived service rule, called from onCreate: the first copy wins and lives across
  // scenes. When `instance` holds no live script, this one is stored there, kept across scene
  // loads and true is returned. Otherwise this script's object is destroyed at once (so a scene
  // loaded again never adds a second copy) and false is returned: the caller does nothing more.
  template <class T>
  bool claimSingleton(Ref<T>& instance) {
    static_assert(std::is_base_of_v<Script, T>);
    if (instance) {
      object().destroy();
      return false;
    }
    instance = ref<T>();
    keepAcrossScenes();
    return true;
  }

 private:
  void scheduleCall(std::function<void()> call, double seconds);
};

}  // namespace engine
