// The system's secure random source (OpenSSL RAND_bytes).
#pragma once

#include <cstddef>

namespace secure_random {

// Fills the buffer with secure random bytes. On failure answers false and sets errorNumber
// to the error the source reported.
bool fill(void* buffer, std::size_t length, int* errorNumber);

} // namespace secure_random
