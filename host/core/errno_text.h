#pragma once
// The C library's wording for an errno value; each C library spells the
// call differently.
#include <cstddef>

namespace folvento {

// Returns `buffer` or a static text of the library's.
const char* errnoText(int errorNumber, char* buffer, std::size_t size);

}  // namespace folvento
