#pragma once
// Raised when a text that should hold a number or a date does not. The message names the text, so
// the user sees what was wrong ("'12a' não é um valor numérico válido").
// Thrown by the format helpers and by Field conversions; caught only by the exception hook.
#include <stdexcept>
#include <string>

namespace zavra {

class ConversionError : public std::runtime_error {
public:
    using std::runtime_error::runtime_error;
};

} // namespace zavra
