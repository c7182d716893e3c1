// The web build's stand-in for the GL loader the desktop build uses: in the browser every GL call
// is WebGL2 (OpenGL ES 3.0) and linked directly, so there is nothing to load, and the loader's
// few queries answer what WebGL2 is.
#pragma once

#include <GLES3/gl3.h>

#include <cstring>

// WebGL2 has no sRGB write switch; the name is only ever used behind an extension check.
#ifndef GL_FRAMEBUFFER_SRGB_EXT
#define GL_FRAMEBUFFER_SRGB_EXT 0x8DB9
#endif

inline bool epoxy_is_desktop_gl() { return false; }
inline int epoxy_gl_version() { return 30; }
inline bool epoxy_has_gl_extension(const char* name) {
  GLint n = 0;
  glGetIntegerv(GL_NUM_EXTENSIONS, &n);
  for (GLint i = 0; i < n; ++i) {
    const auto* ext = reinterpret_cast<const char*>(glGetStringi(GL_EXTENSIONS, GLuint(i)));
    if (ext && std::strcmp(ext, name) == 0) return true;
  }
  return false;
}
