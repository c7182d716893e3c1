// Shaders: compiling and linking the renderer's GLSL programs.
//
// Every shader is written in the subset that OpenGL ES 3.0 shares with desktop OpenGL 3.3 core:
// the sources carry no #version line; glslHeader() puts "#version 330 core" in front on the
// desktop, and "#version 300 es" with default precisions on a phone build (TAXI_GLES).
#pragma once

#include <string>

namespace engine {

const char* glslHeader();
// The phone's header, for checking a desktop build's shaders against the ES subset.
const char* glslEsHeader();

// Compiles and links; returns the program name, or 0 with the driver's log in `error`.
unsigned compileProgram(const char* vertexSource, const char* fragmentSource, std::string& error,
                        const char* header = glslHeader());

}  // namespace engine
