#pragma once
// The argument of an operation called by name: nothing, an int, a float, a bool or a text.

#include <string>
#include <variant>

namespace engine {

using Arg = std::variant<std::monostate, int, float, bool, std::string>;
std::string ArgToString(const Arg& a);

}  // namespace engine
