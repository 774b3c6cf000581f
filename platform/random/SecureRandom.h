// The system's secure random source (OpenSSL RAND_bytes).
#pragma once

#include <cstddef>

namespace secure_random {

// Fills the buffer with secure random bytes. On failure answers false and sets errorNumber
// to the error the source reported.
bool fill(void* buffer, std::size_t length, int* errorNumber);

// Makes every later fill fail with errorNumber, as a broken source would; 0 restores the real
// source. For tests of the callers' failure paths.
void simulateFailure(int errorNumber);

} // namespace secure_random
