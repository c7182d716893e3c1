/*
 * Swaps a scene's daytime light, fog, sky and facade textures for night ones while the component
 * is enabled. onEnable() saves the values it finds before overwriting them and keeps references to
 * the objects they came from; onDisable() writes them back to those same objects. `applied_` pairs
 * the two calls.
 */
#include "engine/scene/NightLook.h"

#include "engine/core/Describe.h"
#include "engine/core/Engine.h"
#include "engine/scene/Lighting.h"
#include "engine/scene/MeshRenderer.h"

namespace engine {

TAXI_DESCRIBE(NightLook) {
  d.field("sunIntensity", &NightLook::sunIntensity);
  d.field("sunColor", &NightLook::sunColor);
  d.field("ambientColor", &NightLook::ambientColor);
  d.field("fogColor", &NightLook::fogColor);
  d.field("skyColor", &NightLook::skyColor);
  d.field("city", &NightLook::city);
  d.field("lights", &NightLook::lights);
  d.field("dayTexture", &NightLook::dayTexture);
  d.field("nightTexture", &NightLook::nightTexture);
}

namespace {

// The first of a kind in the scene, in scene order: the one the renderer uses.
template <class T>
T* firstInScene() {
  if (!Engine::exists()) return nullptr;
  for (SceneObject* root : Engine::current().roots())
    if (T* t = root->getComponentInChildren<T>()) return t;
  return nullptr;
}

void swapTextures(SceneObject& o, const std::string& from, const std::string& to, float emission) {
  for (auto& c : o.components())
    if (auto* r = dynamic_cast<MeshRenderer*>(c.get()); r && r->texture == from) {
      // Both values feed staticSignature(), so changing them on a static renderer also changes the
      // signature of the merged set.
      r->texture = to;
      r->emission = emission;
    }
  for (auto& child : o.children()) swapTextures(*child, from, to, emission);
}

}  // namespace

void NightLook::onEnable() {
  // A second run would save the night values as the day ones, and the real day values would be
  // lost.
  if (applied_) return;
  applied_ = true;
  if (auto* sun = firstInScene<DirectionalLight>()) {
    sun_ = sun->ref<DirectionalLight>();
    dayIntensity_ = sun->intensity;
    daySunColor_ = sun->color;
    sun->intensity = sunIntensity;
    sun->color = sunColor;
  }
  if (auto* env = firstInScene<SceneLighting>()) {
    lighting_ = env->ref<SceneLighting>();
    dayAmbient_ = env->ambientColor;
    dayFog_ = env->fogColor;
    daySky_ = env->skyColor;
    env->ambientColor = ambientColor;
    env->fogColor = fogColor;
    env->skyColor = skyColor;
  }
  if (city && !dayTexture.empty() && !nightTexture.empty())
    swapTextures(*city, dayTexture, nightTexture, 1.f);
  if (lights) lights->setActive(true);
}

void NightLook::onDisable() {
  if (!applied_) return;
  applied_ = false;
  // The sun may have been destroyed since onEnable(), in which case there is nothing to put back.
  if (auto* sun = sun_.live()) {
    sun->intensity = dayIntensity_;
    sun->color = daySunColor_;
  }
  if (auto* env = lighting_.live()) {
    env->ambientColor = dayAmbient_;
    env->fogColor = dayFog_;
    env->skyColor = daySky_;
  }
  if (city.alive() && !dayTexture.empty() && !nightTexture.empty())
    swapTextures(*city, nightTexture, dayTexture, 0.f);
  if (lights.alive()) lights->setActive(false);
}

}  // namespace engine
