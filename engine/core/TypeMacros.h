// The two macros every component class uses to declare its descriptor (see Type.h).
#pragma once

#include <type_traits>

namespace engine {
struct TypeInfo;
template <class C>
class Describer;
class Script;
}  // namespace engine

// Inside the class body: the class's descriptor and its describe hook.
#define TAXI_COMPONENT(C)                                                                    \
 public:                                                                                     \
  /* Known without building the descriptor, so a class may refer to itself in its fields. */ \
  [[maybe_unused]] static constexpr const char* staticTypeName = #C;                         \
  static const ::engine::TypeInfo& staticType();                                             \
  const ::engine::TypeInfo& type() const override { return staticType(); }                   \
  static void describeType(::engine::Describer<C>& d);                                       \
                                                                                             \
 private:

// In the class's source file, followed by the body that fills in `d`.
#define TAXI_DESCRIBE(C)                                                    \
  const ::engine::TypeInfo& C::staticType() {                               \
    static const ::engine::TypeInfo info =                                  \
        ::engine::buildType<C>(#C, std::is_base_of_v<::engine::Script, C>); \
    return info;                                                            \
  }                                                                         \
  void C::describeType([[maybe_unused]] ::engine::Describer<C>& d)
