#include "engine/input/Input.h"

#include <algorithm>

namespace engine {

void Input::beginFrame() {
  pressed_.clear();
  pointers_.erase(
      std::remove_if(pointers_.begin(), pointers_.end(), [](const Pointer& p) { return !p.down; }),
      pointers_.end());
  for (auto& p : pointers_) p.pressedThisFrame = p.releasedThisFrame = false;
}

void Input::setKey(const std::string& key, bool down) {
  if (down) {
    if (held_.insert(key).second) pressed_.insert(key);
  } else {
    held_.erase(key);
  }
}

void Input::pointerDown(int id, glm::vec2 position) {
  auto it = std::find_if(pointers_.begin(), pointers_.end(), [&](auto& p) { return p.id == id; });
  if (it == pointers_.end()) it = pointers_.insert(pointers_.end(), Pointer{id});
  it->position = position;
  it->down = true;
  it->pressedThisFrame = true;
}

void Input::pointerMove(int id, glm::vec2 position) {
  for (auto& p : pointers_)
    if (p.id == id) p.position = position;
}

void Input::pointerUp(int id, glm::vec2 position) {
  for (auto& p : pointers_)
    if (p.id == id) {
      p.position = position;
      p.down = false;
      p.releasedThisFrame = true;
    }
}

}  // namespace engine
