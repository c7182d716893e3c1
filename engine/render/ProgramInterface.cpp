#include "engine/render/ProgramInterface.h"

#include <epoxy/gl.h>

#include <algorithm>
#include <sstream>
#include <tuple>
#include <vector>

namespace engine {

namespace {

// "uFoo[0]" and "uFoo[4]" are "uFoo": the driver names an array by its first element.
std::string bareName(std::string name) {
  const auto bracket = name.find('[');
  if (bracket != std::string::npos) name.resize(bracket);
  return name;
}

bool builtIn(const std::string& name) { return name.rfind("gl_", 0) == 0; }

// Each top-level declaration "<qualifiers> <type> <name>;" whose storage qualifier is `storage`
// adds its name. Statements inside functions never start with "in" or "uniform".
void collect(const char* source, const std::string& storage, std::set<std::string>& into) {
  if (!source) return;
  std::string text(source);
  // Layout qualifiers hold words of their own ("location = 0"): dropped before reading words.
  for (auto at = text.find("layout"); at != std::string::npos; at = text.find("layout", at)) {
    const auto close = text.find(')', at);
    if (close == std::string::npos) break;
    text.erase(at, close + 1 - at);
  }
  std::istringstream statements(text);
  for (std::string statement; std::getline(statements, statement, ';');) {
    // Comments up to a line's end go first, then the words.
    std::istringstream lines(statement);
    std::vector<std::string> words;
    for (std::string line; std::getline(lines, line);) {
      line = line.substr(0, line.find("//"));
      std::istringstream in(line);
      for (std::string w; in >> w;) words.push_back(w);
    }
    // Interpolation and precision qualifiers may stand in front of the storage one.
    std::size_t i = 0;
    while (i < words.size() &&
           (words[i] == "flat" || words[i] == "smooth" || words[i] == "highp" ||
            words[i] == "mediump" || words[i] == "lowp" || words[i] == "centroid")) {
      ++i;
    }
    if (i + 2 < words.size() && words[i] == storage && words.back().find('{') == std::string::npos)
      into.insert(bareName(words.back()));
  }
}

std::string joined(const std::set<std::string>& names) {
  std::string out;
  for (const auto& n : names) out += (out.empty() ? "" : ", ") + n;
  return out.empty() ? "none" : out;
}

}  // namespace

std::string ProgramInterface::describe() const {
  return "inputs " + joined(inputs) + "; uniforms " + joined(uniforms);
}

ProgramInterface declaredInterface(const char* vertexSource, const char* fragmentSource) {
  ProgramInterface declared;
  collect(vertexSource, "in", declared.inputs);
  collect(vertexSource, "uniform", declared.uniforms);
  collect(fragmentSource, "uniform", declared.uniforms);
  return declared;
}

ProgramInterface activeInterface(unsigned program) {
  ProgramInterface active;
  for (const auto& [count, longest, into] :
       {std::tuple{GL_ACTIVE_ATTRIBUTES, GL_ACTIVE_ATTRIBUTE_MAX_LENGTH, &active.inputs},
        std::tuple{GL_ACTIVE_UNIFORMS, GL_ACTIVE_UNIFORM_MAX_LENGTH, &active.uniforms}}) {
    GLint n = 0, length = 0;
    glGetProgramiv(program, count, &n);
    glGetProgramiv(program, longest, &length);
    std::vector<char> name(std::size_t(std::max(length, 1)) + 1, '\0');
    for (GLint i = 0; i < n; ++i) {
      GLsizei got = 0;
      GLint size = 0;
      GLenum type = 0;
      if (count == GL_ACTIVE_ATTRIBUTES) {
        glGetActiveAttrib(program, GLuint(i), GLsizei(name.size()), &got, &size, &type,
                          name.data());
      } else {
        glGetActiveUniform(program, GLuint(i), GLsizei(name.size()), &got, &size, &type,
                           name.data());
      }
      std::string text(name.data(), std::size_t(std::max(got, 0)));
      if (!builtIn(text)) into->insert(bareName(std::move(text)));
    }
  }
  return active;
}

}  // namespace engine
