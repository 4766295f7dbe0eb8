#pragma once
// Binding of hostlink::Kel to kelapi.dll, done once at program start.
#include <optional>
#include <string>

namespace hostlink {

// Loads kelapi.dll from the executable's directory or, when it is not there,
// from the system directory (never from the current directory), resolves all
// seven operations by name and only then fills hostlink::Kel. The library
// stays loaded until the process exits.
//
// Returns nothing on success. On failure hostlink::Kel is left untouched, the
// library is released again, and the result is the text to show: the system
// loader's wording followed by what to do (hostlink/LoadFailure.h).
std::optional<std::string> BindKelApi();

}  // namespace hostlink
