#pragma once
// The optional argument of an animation event or a behaviour field: nothing, a string, a float
// or an int. Kept apart so clips, controllers and the animator component share one type.
#include <string>
#include <variant>

namespace kezo::platform {

using AnimValue = std::variant<std::monostate, std::string, float, int>;

// Name of the value's kind for messages: "none", "string", "float" or "int".
const char* AnimValueKind(const AnimValue& value);

}  // namespace kezo::platform
