/*
 * Builds GL programs from a version header and a shader body, and sets up vertex inputs for them.
 * Both stages compile before linking; a failure at any step deletes the GL objects made so far,
 * fills the error text and returns 0. These calls need a current GL context.
 */
#include "engine/render/GlProgram.h"

#include <epoxy/gl.h>

namespace engine {

const char* glslEsHeader() {
  return "#version 300 es\nprecision highp float;\nprecision mediump sampler2D;\n";
}

const char* glslHeader() {
  // One build serves both kinds of context, so the choice is made by the one that is current.
  return epoxy_is_desktop_gl() ? "#version 330 core\n" : glslEsHeader();
}

namespace {

GLuint compile(GLenum stage, const char* header, const char* source, std::string& error) {
  const GLuint s = glCreateShader(stage);
  // The header goes first because GLSL allows only comments and white space before #version.
  const char* parts[] = {header, source};
  glShaderSource(s, 2, parts, nullptr);
  glCompileShader(s);
  GLint ok = 0;
  glGetShaderiv(s, GL_COMPILE_STATUS, &ok);
  if (!ok) {
    char log[2048] = {};
    glGetShaderInfoLog(s, sizeof log, nullptr, log);
    error = std::string(stage == GL_VERTEX_SHADER ? "vertex" : "fragment") + " shader: " + log;
    glDeleteShader(s);
    return 0;
  }
  return s;
}

}  // namespace

// On success the error text is left as it was, so test the returned name, not the string.
unsigned compileProgram(const char* vertexSource, const char* fragmentSource, std::string& error,
                        const char* header, bool retrievable) {
  const GLuint vs = compile(GL_VERTEX_SHADER, header, vertexSource, error);
  if (!vs) return 0;
  const GLuint fs = compile(GL_FRAGMENT_SHADER, header, fragmentSource, error);
  if (!fs) {
    glDeleteShader(vs);
    return 0;
  }
  const GLuint p = glCreateProgram();
  glAttachShader(p, vs);
  glAttachShader(p, fs);
  // Set before linking, because the hint takes effect at the next link.
  if (retrievable) glProgramParameteri(p, GL_PROGRAM_BINARY_RETRIEVABLE_HINT, GL_TRUE);
  glLinkProgram(p);
  // Attached shaders are only marked here; GL frees them when the program is deleted.
  glDeleteShader(vs);
  glDeleteShader(fs);
  GLint ok = 0;
  glGetProgramiv(p, GL_LINK_STATUS, &ok);
  if (!ok) {
    char log[2048] = {};
    glGetProgramInfoLog(p, sizeof log, nullptr, log);
    error = std::string("link: ") + log;
    glDeleteProgram(p);
    return 0;
  }
  return p;
}

void vertexAttribute(unsigned index, int components, unsigned type, bool normalized, int stride,
                     std::size_t offset) {
  glEnableVertexAttribArray(index);
  // With a buffer bound, GL reads the pointer argument as a byte offset. Normalized maps an
  // unsigned byte of 255 to 1.0.
  glVertexAttribPointer(index, components, type, normalized ? GL_TRUE : GL_FALSE, stride,
                        reinterpret_cast<const void*>(offset));
}

}  // namespace engine
