// shortTypeName<T>(): a type's name without its namespaces, for messages ("AudioSource").
//
// Read from the compiler's own spelling of this function's signature, so it costs nothing at run
// time, needs no RTTI and works on types that are only declared.
#pragma once

#include <cstddef>
#include <string_view>

namespace engine {

namespace detail {

// The text after "T = " up to the ';' or ']' that ends it, without const or volatile and without
// the namespaces of the outermost name: "const engine::Array<game::Level>" gives
// "Array<game::Level>". (GCC already leaves out the namespace this function is in.)
constexpr std::string_view typeNameFrom(std::string_view signature) {
  const std::size_t at = signature.find("T = ");
  if (at == std::string_view::npos) return signature;
  std::size_t start = at + 4;
  // A const or volatile type reads as the type itself.
  for (bool more = true; more;) {
    more = false;
    for (std::string_view cv : {std::string_view("const "), std::string_view("volatile ")})
      if (signature.substr(start).starts_with(cv)) {
        start += cv.size();
        more = true;
      }
  }
  std::size_t end = signature.size(), lastScope = start;
  int depth = 0;
  for (std::size_t i = start; i < signature.size(); ++i) {
    const char c = signature[i];
    if (c == '<' || c == '(' || c == '[') {
      ++depth;
    } else if ((c == '>' || c == ')' || c == ']') && depth > 0) {
      --depth;
    } else if (depth == 0 && (c == ';' || c == ']')) {
      end = i;
      break;
    } else if (depth == 0 && c == ':' && i + 1 < signature.size() && signature[i + 1] == ':') {
      lastScope = i + 2;
    }
  }
  return signature.substr(lastScope, end - lastScope);
}

}  // namespace detail

template <class T>
constexpr std::string_view shortTypeName() {
  return detail::typeNameFrom(__PRETTY_FUNCTION__);
}

}  // namespace engine
