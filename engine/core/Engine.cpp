#include "engine/core/Engine.h"

#include <algorithm>
#include <cstdio>

#include "engine/core/FreedMemory.h"
#include "engine/core/SceneFile.h"
#include "engine/core/Script.h"
#include "engine/platform/Platform.h"

namespace engine {

namespace {
// The engine made last and still alive. Each engine remembers the one before it and puts it back
// when it goes, so nested engines must be destroyed in the reverse order of their making.
Engine* g_current = nullptr;

// Parents come before their children. With activeOnly, an object that is switched off hides its
// whole subtree, whatever the flags below it say.
void preOrder(SceneObject& o, std::vector<SceneObject*>& out, bool activeOnly) {
  if (o.destroyed() || (activeOnly && !o.activeSelf())) return;
  out.push_back(&o);
  for (auto& c : o.children()) preOrder(*c, out, activeOnly);
}
}  // namespace

namespace detail {
// These go through Engine::current(), so they throw a ScriptError when no engine exists.
double gameTimeNow() { return Engine::current().time().time; }
double realTimeNow() { return Engine::current().time().realtime; }
uint64_t frameNow() { return Engine::current().time().frame; }
}  // namespace detail

Engine::Engine(EngineServices services) : services_(services), previous_(g_current) {
  g_current = this;
}

Engine::~Engine() {
  // Routines first: their frames may hold handles into the scene.
  for (auto& r : routines_)
    if (r.handle) r.handle.destroy();
  routines_.clear();
  delayed_.clear();
  for (auto& o : sceneRoots_) o->destroyed_ = true;
  for (auto& o : longLived_) o->destroyed_ = true;
  sceneRoots_.clear();
  longLived_.clear();
  graveyard_.clear();
  descToRelease_.reset();
  if (pendingLoad_ && pendingLoad_->prepared.valid()) pendingLoad_->prepared.wait();
  if (descReleased_.valid()) descReleased_.wait();
  g_current = previous_;
}

Engine& Engine::current() {
  if (!g_current) throw ScriptError("no engine is running");
  return *g_current;
}
bool Engine::exists() { return g_current != nullptr; }

// Services are optional pointers. Asking for one that was not supplied throws instead of returning
// null, and inside a hook call() turns that into a log line.
Platform& Engine::platform() const {
  if (!services_.platform) throw MissingReference("no platform");
  return *services_.platform;
}
SavedState& Engine::savedState() const {
  if (!services_.savedState) throw MissingReference("no saved state");
  return *services_.savedState;
}
Input& Engine::input() const {
  if (!services_.input) throw MissingReference("no input");
  return *services_.input;
}
AudioSystem& Engine::audio() const {
  if (!services_.audio) throw MissingReference("no audio");
  return *services_.audio;
}

void Engine::removeModule(EngineModule* m) {
  modules_.erase(std::remove(modules_.begin(), modules_.end(), m), modules_.end());
}

void Engine::logError(const std::string& line) const {
  if (services_.platform)
    services_.platform->logError(line);
  else
    std::fprintf(stderr, "error: %s\n", line.c_str());
}

void Engine::logInfo(const std::string& line) const {
  if (services_.platform)
    services_.platform->logInfo(line);
  else
    std::fprintf(stderr, "%s\n", line.c_str());
}

// ---------------------------------------------------------------- lifecycle

template <class Fn>
void Engine::call(Component& c, const char* hook, Fn&& fn) {
  // Hooks run inside this guard, so a failing one costs a log line and the step goes on with the
  // next component. The owner can be null, in which case the path is printed as '?'.
  try {
    fn();
  } catch (const std::exception& e) {
    logError(std::string("[script] ") + c.type().name + "." + hook + " on '" +
             (c.owner_ ? c.object().path() : std::string("?")) + "': " + e.what());
  } catch (...) {
    logError(std::string("[script] ") + c.type().name + "." + hook + ": unknown failure");
  }
}

// Two lists are made: every object below the roots is marked as in play, but only those active all
// the way up are created and enabled. The rest are created when objectActivated() brings them here
// again; created_ and live_ keep a second pass from repeating a hook.
void Engine::enterPlay(const std::vector<SceneObject*>& roots) {
  std::vector<SceneObject*> all, objs;
  for (auto* r : roots) {
    preOrder(*r, all, false);
    if (r->parent() && !r->parent()->activeInHierarchy()) continue;
    preOrder(*r, objs, true);
  }
  for (auto* o : all) o->inPlay_ = true;
  // Creations first, for the whole subtree, so that singletons exist before anyone's enable.
  for (auto* o : objs) {
    // A creation may destroy its own object (a second copy of a service); nothing below it
    // is created or enabled then.
    if (o->destroyed_) continue;
    // A copy, because a hook may attach or remove components while the loop runs. The owner check
    // below skips one that has left this object since the copy was made.
    auto comps = o->components_;
    for (auto& c : comps) {
      if (o->destroyed_) break;
      if (c->created_ || c->owner_ != o) continue;
      // Set before the hook, so that anything the hook sets off which leads back here does not
      // create the component twice.
      c->created_ = true;
      call(*c, "onCreate", [&] { c->onCreate(); });
    }
  }
  for (auto* o : objs) {
    if (o->destroyed_ || !o->activeInHierarchy()) continue;
    auto comps = o->components_;
    for (auto& c : comps)
      if (c->enabled_ && !c->live_ && c->owner_ == o && o->activeInHierarchy()) enable(*c);
  }
}

void Engine::liveChanged(const Component& c) {
  if (c.type().isScript) liveScriptsDirty_ = true;
}

// live_ is set first, so the hook already counts as live. It is read again afterwards because
// onEnable may switch the component off, and then no start is queued. startQueued_ keeps a
// component toggled several times before its start from being queued more than once.
void Engine::enable(Component& c) {
  c.live_ = true;
  liveChanged(c);
  call(c, "onEnable", [&] { c.onEnable(); });
  if (!c.started_ && !c.startQueued_ && c.live_) {
    c.startQueued_ = true;
    pendingStarts_.push_back(c.weak_from_this());
  }
}

// live_ is cleared before the hook, so a hook that deactivates or destroys its own object does not
// disable this component a second time.
void Engine::disable(Component& c) {
  c.live_ = false;
  liveChanged(c);
  call(c, "onDisable", [&] { c.onDisable(); });
}

void Engine::objectActivated(SceneObject& root) { enterPlay({&root}); }

// The walk cannot ask for active objects only: the root's own flag may already be off, and
// preOrder() would then return nothing. Objects below a switched-off child may be listed too, but
// their components are not live and are passed over.
void Engine::objectDeactivated(SceneObject& root) {
  std::vector<SceneObject*> objs;
  // Every object below root was active (its own flag on) and is not any more.
  preOrder(root, objs, false);
  for (auto* o : objs) {
    if (o != &root && !o->activeSelf()) continue;
    auto comps = o->components_;
    for (auto& c : comps)
      if (c->live_) disable(*c);
  }
  stopRoutinesOfInactive();
}

// Creation happens at once, even on an inactive object; enabling waits until the object is active
// in the hierarchy. The destroyed check covers an onCreate that destroys its own component.
void Engine::componentAttached(Component& c) {
  if (!c.created_) {
    c.created_ = true;
    call(c, "onCreate", [&] { c.onCreate(); });
  }
  if (c.enabled_ && !c.live_ && !c.destroyed() && c.object().activeInHierarchy()) enable(c);
}

// On an inactive object a changed flag has no effect yet; enterPlay() reads it when the object is
// activated.
void Engine::componentEnabledChanged(Component& c) {
  if (!c.object().activeInHierarchy()) return;
  if (c.enabled_ && !c.live_)
    enable(c);
  else if (!c.enabled_ && c.live_)
    disable(c);
}

// Components are disabled while the whole tree is still intact, then everything is marked
// destroyed, then only the top object is detached, taking its subtree along. A call for an object
// already destroyed finds nothing to walk and returns early.
void Engine::destroyObject(SceneObject& o) {
  std::vector<SceneObject*> objs;
  preOrder(o, objs, false);
  for (auto* x : objs) {
    auto comps = x->components_;
    for (auto& c : comps)
      if (c->live_) disable(*c);
  }
  if (o.destroyed_) return;  // a disable destroyed it already
  for (auto* x : objs) x->markDestroyed();
  treeChanged();
  // Runs after the marking, so it drops the calls of every component in the subtree as well as
  // those whose owner is already gone.
  delayed_.erase(std::remove_if(delayed_.begin(), delayed_.end(),
                                [](const DelayedCall& d) {
                                  auto c = d.owner.lock();
                                  return !c || c->destroyed();
                                }),
                 delayed_.end());
  stopRoutinesOfInactive();
  // Detach now so that finds no longer see it; keep the memory until the frame ends.
  auto detach = [&](std::vector<std::shared_ptr<SceneObject>>& list) {
    auto it = std::find_if(list.begin(), list.end(), [&](auto& p) { return p.get() == &o; });
    if (it == list.end()) return false;
    graveyard_.push_back(*it);
    list.erase(it);
    return true;
  };
  if (o.parent_) {
    detach(o.parent_->children_);
  } else if (!detach(sceneRoots_)) {
    detach(longLived_);
  }
}

void Engine::keepAcrossScenes(SceneObject& o) {
  if (o.longLived_) return;
  // Holds the object between the two lists: erasing it from the old one could otherwise drop the
  // last reference. It stays empty when the object was in neither place, and nothing is changed
  // then.
  std::shared_ptr<SceneObject> self;
  auto take = [&](std::vector<std::shared_ptr<SceneObject>>& list) {
    auto it = std::find_if(list.begin(), list.end(), [&](auto& p) { return p.get() == &o; });
    if (it == list.end()) return;
    self = *it;
    list.erase(it);
  };
  if (o.parent_) {
    // Only top-level objects outlive their scene, so it moves up, keeping its world place.
    const glm::vec3 pos = o.transform().position();
    const glm::quat rot = o.transform().rotation();
    take(o.parent_->children_);
    // With no parent, local and world place are the same, so the world values read above can be
    // set as local ones.
    o.parent_ = nullptr;
    o.transform().setLocalPosition(pos);
    o.transform().setLocalRotation(rot);
  } else {
    take(sceneRoots_);
  }
  if (!self) return;
  o.longLived_ = true;
  longLived_.push_back(std::move(self));
  treeChanged();
}

// ---------------------------------------------------------------- the frame

void Engine::runFrame(double realSeconds) {
  if (realSeconds < 0) realSeconds = 0;
  applyPendingLoad(true);

  time_.frame += 1;
  time_.unscaledDeltaTime = realSeconds;
  time_.deltaTime = realSeconds * time_.timeScale;
  time_.time += time_.deltaTime;
  time_.realtime += realSeconds;

  // (1) input and focus, then work handed over from other threads
  std::vector<std::function<void()>> posted;
  {
    std::lock_guard lock(postMutex_);
    posted.swap(posted_);
  }
  for (auto& fn : posted) {
    try {
      fn();
    } catch (const std::exception& e) {
      logError(std::string("[main] posted call failed: ") + e.what());
    } catch (...) {
      logError("[main] posted call failed: unknown failure");
    }
  }
  for (auto* m : modules_) m->input();
  auto focus = std::move(focusEvents_);
  focusEvents_.clear();
  for (bool f : focus) {
    // The scripts live as this event's turn comes; one that goes live meanwhile waits for the
    // next event.
    const auto& live = liveScripts();
    ++dispatching_;
    for (Script* s : live)
      if (s->live_ && !s->destroyed()) call(*s, "onFocus", [&] { s->onFocus(f); });
    --dispatching_;
  }

  // (2) fixed physics steps for the game time that passed
  fixedAccumulator_ += time_.deltaTime;
  int steps = 0;
  while (fixedAccumulator_ >= fixedStep - 1e-9 && steps < 8) {
    for (auto* m : modules_) m->fixedStep(fixedStep);
    fixedAccumulator_ -= fixedStep;
    ++steps;
  }
  if (steps == 8) fixedAccumulator_ = 0;  // a long stall: drop the backlog instead of spiralling

  // (3) scene starts, (4) frames, (5) delayed calls and routines
  runStarts();
  runFrames();
  runDelayedCalls();
  runRoutines();
  // (6) late work
  for (auto* m : modules_) m->lateFrame();
  // (7) a scene change that is ready
  applyPendingLoad(false);
  // (8) render
  for (auto* m : modules_) m->render();
  collectGarbage();
  // After the old scene's objects have been freed just above.
  releaseDescription();
}

// Repeats until nothing is queued, so an object created by an onSceneStart hook gets its own start
// in the same frame, before runFrames().
void Engine::runStarts() {
  while (!pendingStarts_.empty()) {
    auto batch = std::move(pendingStarts_);
    pendingStarts_.clear();
    for (auto& w : batch) {
      auto c = w.lock();
      if (!c || c->destroyed()) continue;
      // Cleared even when the start is skipped below; otherwise enable() would take the component
      // for queued and never queue it again.
      c->startQueued_ = false;
      if (c->started_) continue;
      if (!c->live_) continue;  // disabled before its start: it starts when enabled again
      c->started_ = true;
      call(*c, "onSceneStart", [&] { c->onSceneStart(); });
    }
  }
}

void Engine::runFrames() {
  // The list as this step begins: a script switched on during it gets no frame until the next.
  // After step 3 every live script has started; the check keeps that true for a later change.
  const auto& live = liveScripts();
  // While this is above zero, liveScripts() leaves the list alone and collectGarbage() frees
  // nothing, so the pointers being walked stay valid even if a hook destroys objects.
  ++dispatching_;
  for (Script* s : live)
    if (s->live_ && s->started_ && !s->destroyed()) call(*s, "onFrame", [&] { s->onFrame(); });
  --dispatching_;
}

const std::vector<Script*>& Engine::liveScripts() {
  // Never rebuilt under a step that walks it (a hook running frames of its own); such a caller
  // gets the list as it stands.
  if (!liveScriptsDirty_ || dispatching_ > 0) return liveScripts_;
  liveScriptsDirty_ = false;
  ++scriptListBuilds_;
  liveScripts_.clear();
  auto walk = [&](auto& self, SceneObject& o) -> void {
    if (o.destroyed_) return;
    // The cast below relies on isScript being set only for component types that derive from
    // Script.
    for (auto& c : o.components_)
      if (c->live_ && c->type().isScript) liveScripts_.push_back(static_cast<Script*>(c.get()));
    for (auto& ch : o.children_) self(self, *ch);
  };
  for (auto& o : longLived_) walk(walk, *o);
  for (auto& o : sceneRoots_) walk(walk, *o);
  return liveScripts_;
}

void Engine::runDelayedCalls() {
  if (delayed_.empty()) return;
  // Everything due now runs in the order it was scheduled; calls scheduled meanwhile wait.
  std::vector<DelayedCall> due;
  // Calls not yet due move to the front and stay; the due ones form the tail and are moved out
  // before any runs, since a call may schedule others and so change delayed_.
  auto split = std::stable_partition(delayed_.begin(), delayed_.end(), [&](const DelayedCall& d) {
    return d.due > time_.time + 1e-9;
  });
  due.assign(std::make_move_iterator(split), std::make_move_iterator(delayed_.end()));
  delayed_.erase(split, delayed_.end());
  // Restores scheduling order, whatever the due times: a call scheduled first with 0.5 seconds
  // runs before one scheduled second with 0.1 if both came due in this frame.
  std::sort(due.begin(), due.end(), [](auto& a, auto& b) { return a.seq < b.seq; });
  for (auto& d : due) {
    auto c = d.owner.lock();
    if (!c || c->destroyed()) continue;
    call(*c, "delayed call", d.fn);
  }
}

// Resumes each routine whose wait is over, at most once per call. Entries are walked by index, and
// routines stopped meanwhile are only marked or emptied, so positions hold until the sweep at the
// end.
void Engine::runRoutines() {
  const std::size_t count = routines_.size();  // routines started now are not due this frame
  for (std::size_t i = 0; i < count && i < routines_.size(); ++i) {
    RoutineEntry& r = routines_[i];
    if (r.cancelled || !r.handle || r.handle.done()) continue;
    auto& p = r.handle.promise();
    // A wait recorded in this frame cannot end in it: with waitFrame 7, the earliest resume is in
    // frame 8, even for a wait of zero seconds.
    if (p.waitFrame >= time_.frame) continue;
    bool due = false;
    switch (p.wait) {
      case WaitKind::gameTime:
        due = time_.time + 1e-9 >= p.until;
        break;
      case WaitKind::realTime:
        due = time_.realtime + 1e-9 >= p.until;
        break;
      case WaitKind::nextFrame:
      case WaitKind::none:
        due = true;
        break;
    }
    if (!due) continue;
    // The locked pointer also keeps the owner alive through the resume and the error report after
    // it.
    auto owner = r.owner.lock();
    if (!owner || owner->destroyed()) {
      r.cancelled = true;
      continue;
    }
    Routine::Handle h = r.handle;
    // Tells the stop functions not to destroy the coroutine frame that is executing; they only
    // mark it cancelled, and the sweep destroys it. The entry is indexed afresh because r may
    // dangle once the vector has grown.
    routines_[i].running = true;
    h.resume();  // may start routines (the vector may grow) or switch its own object off
    routines_[i].running = false;
    if (h.promise().failure) {
      try {
        // The promise stores the exception, and rethrowing it here is how its message is read. The
        // routine ends; others still run.
        std::rethrow_exception(h.promise().failure);
      } catch (const std::exception& e) {
        logError("[script] routine of " + owner->type().name + " on '" +
                 (owner->owner_ ? owner->object().path() : std::string("?")) + "': " + e.what());
      } catch (...) {
        logError("[script] routine of " + owner->type().name + " on '" +
                 (owner->owner_ ? owner->object().path() : std::string("?")) +
                 "': unknown failure");
      }
      h.promise().failure = nullptr;
    }
  }
  // Sweep finished and stopped routines.
  auto end = std::remove_if(routines_.begin(), routines_.end(), [](RoutineEntry& r) {
    if (r.running) return false;
    if (r.cancelled || !r.handle || r.handle.done()) {
      if (r.handle) r.handle.destroy();
      return true;
    }
    return false;
  });
  routines_.erase(end, routines_.end());
}

// Works on all routines, not just those of one object, so callers need not collect the owners
// concerned. Destroyed handles are emptied so that the sweep does not destroy them again.
void Engine::stopRoutinesOfInactive() {
  for (auto& r : routines_) {
    auto c = r.owner.lock();
    if (!c || c->destroyed() || !c->object().activeInHierarchy()) {
      r.cancelled = true;
      if (!r.running && r.handle) {
        r.handle.destroy();
        r.handle = {};
      }
    }
  }
}

void Engine::collectGarbage() {
  // Objects in the graveyard may still be on the script list being walked when a hook runs a frame
  // of its own; they then wait for a later call.
  if (graveyard_.empty() || dispatching_ > 0) return;
  graveyard_.clear();
  treeChanged();
}

// ---------------------------------------------------------------- scripts' services

void Engine::schedule(Component& owner, std::function<void()> fn, double seconds) {
  // A negative delay counts as zero. The sequence number is what runDelayedCalls() sorts by, and
  // the weak reference lets the owner die without cancelling first.
  delayed_.push_back(
      {nextSeq_++, time_.time + std::max(0.0, seconds), owner.weak_from_this(), std::move(fn)});
}

void Engine::cancelScheduled(Component& owner) {
  delayed_.erase(
      std::remove_if(delayed_.begin(), delayed_.end(),
                     [&](const DelayedCall& d) { return d.owner.lock().get() == &owner; }),
      delayed_.end());
}

// release() hands the coroutine frame over, so each path from here must either destroy it or store
// it. A routine that is already done never reaches the list, and its failure is reported here
// because runRoutines() will not see it.
void Engine::startRoutine(Component& owner, Routine routine) {
  Routine::Handle h = routine.release();
  if (!h) return;
  if (h.done()) {
    if (h.promise().failure) {
      std::string why = "unknown failure";
      try {
        std::rethrow_exception(h.promise().failure);
      } catch (const std::exception& e) {
        why = e.what();
      } catch (...) {
      }
      logError("[script] routine of " + owner.type().name + " on '" +
               (owner.owner_ ? owner.object().path() : std::string("?")) +
               "' failed before its first wait: " + why);
    }
    h.destroy();
    return;
  }
  if (owner.destroyed() || !owner.object().activeInHierarchy()) {
    // An inactive object cannot run routines; the frame is dropped like a stopped routine.
    h.destroy();
    return;
  }
  routines_.push_back({h, owner.weak_from_this()});
}

// May be called from inside one of the owner's own routines: that one runs on to its next wait and
// is swept afterwards, while the others are destroyed at once.
void Engine::stopRoutines(Component& owner) {
  for (auto& r : routines_)
    if (r.owner.lock().get() == &owner) {
      r.cancelled = true;
      if (!r.running && r.handle) {
        r.handle.destroy();
        r.handle = {};
      }
    }
}

void Engine::postToMain(std::function<void()> fn) {
  std::lock_guard lock(postMutex_);
  posted_.push_back(std::move(fn));
}

// Takes no lock, unlike postToMain(), so it must be called on the main thread.
void Engine::queueFocus(bool hasFocus) { focusEvents_.push_back(hasFocus); }

// ---------------------------------------------------------------- finding

const std::vector<SceneObject*>& Engine::roots() const {
  // Rebuilt only after the tree has changed. The reference returned is to the cached list, whose
  // contents change with the next rebuild.
  if (!rootsDirty_) return roots_;
  rootsDirty_ = false;
  roots_.clear();
  for (auto& o : longLived_)
    if (!o->destroyed_) roots_.push_back(o.get());
  for (auto& o : sceneRoots_)
    if (!o->destroyed_) roots_.push_back(o.get());
  return roots_;
}

// The objects are gathered before the first call, so fn may change the tree; objects it creates
// are not visited.
void Engine::forEachObject(const std::function<void(SceneObject&)>& fn) const {
  std::vector<SceneObject*> objs;
  for (auto* r : roots()) preOrder(*r, objs, false);
  for (auto* o : objs) fn(*o);
}

// For "a/b/c" the root must be named "a" and is then asked for "b/c". Several roots can share a
// name, so a failed search below one goes on to the next.
SceneObject* Engine::find(std::string_view path) const {
  const auto slash = path.find('/');
  const std::string_view head = path.substr(0, slash);
  for (auto* r : roots())
    if (r->name == head) {
      if (slash == std::string::npos) return r;
      if (auto* o = r->find(path.substr(slash + 1))) return o;
    }
  return nullptr;
}

namespace {
// Scene order, long-lived objects first; fn returns true to stop the walk.
template <class Fn>
bool walkComponents(const std::vector<std::shared_ptr<SceneObject>>& list, Fn& fn) {
  for (auto& o : list) {
    if (o->destroyed()) continue;
    for (auto& c : o->components())
      if (fn(*c)) return true;
    if (walkComponents(o->children(), fn)) return true;
  }
  return false;
}
}  // namespace

std::vector<Component*> Engine::findComponents(const std::string& typeName, bool activeOnly) const {
  std::vector<Component*> out;
  auto fn = [&](Component& c) {
    if (c.type().name == typeName && (!activeOnly || c.live_)) out.push_back(&c);
    return false;
  };
  if (!walkComponents(longLived_, fn)) walkComponents(sceneRoots_, fn);
  return out;
}

// A live component wins over one that is not, even if it comes later in scene order; the first
// match of either kind is the fallback. The walk stops at the first live one.
Component* Engine::findComponent(const std::string& typeName) const {
  Component* first = nullptr;
  Component* live = nullptr;
  auto fn = [&](Component& c) {
    if (c.type().name != typeName) return false;
    if (!first) first = &c;
    if (c.live_) live = &c;
    return live != nullptr;
  };
  if (!walkComponents(longLived_, fn)) walkComponents(sceneRoots_, fn);
  return live ? live : first;
}

// ---------------------------------------------------------------- scenes

int Engine::positionOf(const std::string& name) const {
  for (std::size_t i = 0; i < sceneList_.size(); ++i)
    if (sceneList_[i].name == name) return static_cast<int>(i);
  return -1;
}

// Replaces the scene at once, unlike loadScene(), which leaves it to runFrame(). The file is read
// before the old scene is touched, so a file that fails to load leaves that scene in place.
void Engine::start(const std::string& name) {
  const int pos = positionOf(name);
  if (pos < 0) throw SceneFileError("no scene named '" + name + "' in the scene list");
  auto desc = loadSceneFile(sceneList_[pos].file);
  replaceWith(desc, sceneList_[pos].name);
}

void Engine::loadScene(const std::string& name) {
  const int pos = positionOf(name);
  if (pos < 0) throw ScriptError("no scene named '" + name + "'");
  requestLoad(pos, false);
}
void Engine::loadScene(int position) { requestLoad(position, false); }
void Engine::loadSceneInBackground(const std::string& name) {
  const int pos = positionOf(name);
  if (pos < 0) throw ScriptError("no scene named '" + name + "'");
  requestLoad(pos, true);
}
void Engine::loadSceneInBackground(int position) { requestLoad(position, true); }

bool Engine::sceneChangePending() const { return pendingLoad_.has_value(); }

// Only one change can be pending: a later request takes the place of an earlier one.
void Engine::requestLoad(int position, bool background) {
  if (position < 0 || position >= static_cast<int>(sceneList_.size()))
    throw ScriptError("no scene at position " + std::to_string(position));
  // The earlier worker also writes loadProgress_; left running, it could set 0.9 after the reset
  // to 0 below.
  if (pendingLoad_ && pendingLoad_->prepared.valid()) pendingLoad_->prepared.wait();
  PendingLoad load;
  load.position = position;
  load.background = background;
  load.requestFrame = time_.frame;
  if (background) {
    loadProgress_ = 0.f;
    // Copied, so that the worker does not read sceneList_ from its own thread.
    const auto file = sceneList_[position].file;
    auto* progress = &loadProgress_;
    load.prepared = std::async(std::launch::async, [file, progress] {
                      auto desc = std::make_shared<SceneDesc>(loadSceneFile(file));
                      progress->store(0.9f);
                      return desc;
                    }).share();
  }
  pendingLoad_ = std::move(load);
}

void Engine::applyPendingLoad(bool atFrameStart) {
  if (!pendingLoad_) return;
  PendingLoad& p = *pendingLoad_;
  std::shared_ptr<SceneDesc> desc;
  if (p.background) {
    // time_.frame still counts the frame before this one: a load asked for in frame N (or after
    // it, between frames) replaces the scene as frame N + 1 begins, never in frame N itself.
    if (!atFrameStart || p.requestFrame > time_.frame) return;
    if (!deterministicLoads_ &&
        p.prepared.wait_for(std::chrono::seconds(0)) != std::future_status::ready)
      return;
    desc = p.prepared.get();  // rethrows a SceneFileError from the worker
  } else {
    if (atFrameStart) return;
    desc = std::make_shared<SceneDesc>(loadSceneFile(sceneList_[p.position].file));
  }
  const std::string name = sceneList_[p.position].name;
  pendingLoad_.reset();
  replaceWith(*desc, name);
  loadProgress_ = 1.f;
  // Nothing built keeps a hold on the description; it goes once the old scene has gone too, at
  // the end of this frame (releaseDescription()).
  descToRelease_ = std::move(desc);
}

void Engine::releaseDescription() {
  if (!descToRelease_) return;
  // The last reference goes on a thread of its own, after the one before it (scene changes come
  // seconds apart). With it and the old scene gone, the freed pages go back to the system there
  // too, off the main loop: otherwise every level played leaves the session larger.
  if (descReleased_.valid()) descReleased_.wait();
  descReleased_ = std::async(std::launch::async, [d = std::move(descToRelease_)]() mutable {
    d.reset();
    returnFreedMemory();
  });
}

void Engine::destroyScene() {
  // A copy, because destroyObject() erases from sceneRoots_ as it goes.
  auto roots = sceneRoots_;
  for (auto& r : roots) destroyObject(*r);
  sceneRoots_.clear();
  treeChanged();
  pendingStarts_.erase(std::remove_if(pendingStarts_.begin(), pendingStarts_.end(),
                                      [](auto& w) {
                                        auto c = w.lock();
                                        return !c || c->destroyed();
                                      }),
                       pendingStarts_.end());
}

void Engine::openScene(const std::string& name) {
  destroyScene();
  for (auto* m : modules_) m->sceneReplaced();
  // The old scene's memory goes now, not at the end of the frame: otherwise the old level and the
  // new one are held together while the new one is read and built, the highest the process ever
  // gets. A replacement never runs inside a script's step (it comes between the frame's steps),
  // so nothing walks these objects any more.
  collectGarbage();
  sceneName_ = name;
}

// A child of an active parent in play is created and enabled before this returns. A new root stays
// out of play until playScene(), so it can be filled first.
SceneObject& Engine::createObject(const std::string& name, SceneObject* parent) {
  auto o = std::make_shared<SceneObject>(*this, name);
  SceneObject& ref = *o;
  if (parent) {
    o->parent_ = parent;
    parent->children_.push_back(std::move(o));
    treeChanged();
    if (parent->inPlay_ && parent->activeInHierarchy()) enterPlay({&ref});
  } else {
    sceneRoots_.push_back(std::move(o));
    treeChanged();
  }
  return ref;
}

void Engine::playScene() {
  std::vector<SceneObject*> roots;
  // Roots already in play are left out, so calling this again brings in just those added since.
  for (auto& r : sceneRoots_)
    if (!r->inPlay_) roots.push_back(r.get());
  enterPlay(roots);
}

void Engine::replaceScene(const SceneDesc& desc) { replaceWith(desc, desc.name); }

void Engine::replaceWith(const SceneDesc& desc, const std::string& name) {
  openScene(name);
  // The old level's pages go back before the new one is read: in the middle of the heap the C
  // library would only keep them, and the new level's reading and building, which leave blocks
  // of other sizes behind, come on top. The same once it is built, for what reading it took.
  // A few milliseconds each, in a frame that builds a level under the loading cover.
  returnFreedMemory();
  auto built = instantiateScene(*this, desc);
  returnFreedMemory();
  for (auto& r : built) sceneRoots_.push_back(r);
  treeChanged();
  std::vector<SceneObject*> roots;
  for (auto& r : built) roots.push_back(r.get());
  enterPlay(roots);
}

}  // namespace engine
