// ProgramInterface: the vertex inputs and uniforms of a GL program, as its sources declare them
// and as the driver reports a linked program.
//
// A program binary handed back to the driver links whatever program it holds, so a binary of
// another program under a program's name would link fine and draw nothing right. Holding what
// the driver reports against what the sources declare tells them apart.
#pragma once

#include <set>
#include <string>

namespace engine {

struct ProgramInterface {
  std::set<std::string> inputs;    // the vertex shader's "in" variables
  std::set<std::string> uniforms;  // both stages' uniforms, arrays by their bare name

  bool operator==(const ProgramInterface&) const = default;
  // "inputs a, b; uniforms c, d", for a log line.
  std::string describe() const;
};

// Read from the sources' top-level declarations ("layout(...) in vec3 aPosition;",
// "uniform mat4 uModel;"). The renderer's shaders declare nothing they do not use, so a driver
// reports them all as active.
ProgramInterface declaredInterface(const char* vertexSource, const char* fragmentSource);

// What the driver reports as the linked program's active attributes and uniforms (built-in
// gl_ names left out). Needs the GL context current.
ProgramInterface activeInterface(unsigned program);

}  // namespace engine
