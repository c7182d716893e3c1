/*
 * Turns key and pointer events into state that can be polled during a frame. Key names map to
 * small ids in one table shared by all Input objects, and each Input indexes its own held and
 * pressed arrays by them. beginFrame() must run before a frame's events, or it wipes their edges.
 */
#include "engine/input/Input.h"

#include <algorithm>
#include <map>

namespace engine {

namespace {
// Every key name asked for or set so far, and its Key id. Main thread only.
std::map<std::string, uint32_t, std::less<>>& keyIds() {
  static auto* ids = new std::map<std::string, uint32_t, std::less<>>();
  return *ids;
}

// The id of a name seen before; none (no such key was ever set or asked for) otherwise.
const uint32_t* knownKey(std::string_view name) {
  // Looks up without adding, so asking by string for a key that was never set leaves the table as
  // it was.
  const auto& ids = keyIds();
  auto it = ids.find(name);
  return it == ids.end() ? nullptr : &it->second;
}
}  // namespace

Input::Key Input::Key::named(std::string_view name) {
  auto& ids = keyIds();
  auto it = ids.find(name);
  // Ids are dense because each is the table's size before the insert: the first name gets 0, the
  // second 1.
  if (it == ids.end()) it = ids.emplace(std::string(name), static_cast<uint32_t>(ids.size())).first;
  return Key(it->second);
}

bool Input::key(const std::string& name) const {
  const uint32_t* id = knownKey(name);
  return id && key(Key(*id));
}

bool Input::keyPressed(const std::string& name) const {
  const uint32_t* id = knownKey(name);
  return id && keyPressed(Key(*id));
}

void Input::beginFrame() {
  std::fill(pressed_.begin(), pressed_.end(), uint8_t{0});
  // A released pointer stays listed until here, so readers can still see its releasedThisFrame.
  pointers_.erase(
      std::remove_if(pointers_.begin(), pointers_.end(), [](const Pointer& p) { return !p.down; }),
      pointers_.end());
  for (auto& p : pointers_) p.pressedThisFrame = p.releasedThisFrame = false;
}

void Input::setKey(const std::string& key, bool down) {
  const uint32_t id = Key::named(key).id;
  // Both arrays grow together: id 5 with three entries makes six.
  if (id >= held_.size()) {
    held_.resize(id + 1, 0);
    pressed_.resize(id + 1, 0);
  }
  if (down) {
    // A repeated down while held is no new press. Release leaves pressed_ alone, so a tap within
    // one frame still counts.
    if (!held_[id]) pressed_[id] = 1;
    held_[id] = 1;
  } else {
    held_[id] = 0;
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
