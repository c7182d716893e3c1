// Shaders: compiling and linking the renderer's GLSL programs.
//
// Every shader is written in the subset that OpenGL ES 3.0 shares with desktop OpenGL 3.3 core:
// the sources carry no #version line; glslHeader() puts "#version 330 core" in front on a desktop
// context, and "#version 300 es" with default precisions on an ES one (the phones, or --gles).
#pragma once

#include <cstddef>
#include <string>

namespace engine {

// For the context that is current: desktop or ES.
const char* glslHeader();
// The ES header, also for checking the shaders against the ES subset on a desktop context.
const char* glslEsHeader();

// Switches on vertex attribute `index` of the bound vertex array, read from the bound buffer:
// `components` values of `type` a vertex, `offset` bytes into each `stride`-byte vertex.
void vertexAttribute(unsigned index, int components, unsigned type, bool normalized, int stride,
                     std::size_t offset);

// Compiles and links; returns the program name, or 0 with the driver's log in `error`.
// `retrievable`: linked for glGetProgramBinary to hand out (ProgramCache; the driver must have
// program binaries).
unsigned compileProgram(const char* vertexSource, const char* fragmentSource, std::string& error,
                        const char* header = glslHeader(), bool retrievable = false);

}  // namespace engine
