// Lists every script class of the game with the engine's type registry. Called once at start-up
// by the app and by the tests, before any scene is read.
#pragma once

namespace game {
void registerTypes();
}
