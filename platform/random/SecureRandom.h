// The system's secure random source (OpenSSL RAND_bytes).
#pragma once

#include <cstddef>
#include <functional>

namespace secure_random {

// Fills the buffer with secure random bytes. On failure answers false and sets errorNumber
// to the error the source reported.
bool fill(void* buffer, std::size_t length, int* errorNumber);

// A stand-in for the system's source, with the signature of fill.
using Source = std::function<bool(void* buffer, std::size_t length, int* errorNumber)>;

// Serves every later fill from source instead of the system's source; an empty source
// restores the system's. For tests (a failing or counting source); not for concurrent use
// with fill.
void setSource(Source source);

} // namespace secure_random
