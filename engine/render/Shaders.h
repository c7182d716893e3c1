// The renderer's GLSL programs, in one place so that each can be checked against the OpenGL ES
// 3.0 subset (the window test compiles every one of them as "#version 300 es" too, and its ES run
// draws with them).
// Sources carry no #version line: GlProgram puts it in front.
#pragma once

#include <vector>

namespace engine {

struct ShaderSource {
  const char* name;
  const char* vertex;
  const char* fragment;
};

// Lit, fogged surfaces: the meshes, merged or one by one.
extern const ShaderSource kLitShader;
// The soft blob shadows.
extern const ShaderSource kShadowShader;
// The UI's draw lists.
extern const ShaderSource kUiShader;
extern const ShaderSource kSkyShader;

const std::vector<ShaderSource>& allShaders();

}  // namespace engine
