#include "platform/random/SecureRandom.h"

#include <algorithm>
#include <atomic>
#include <cerrno>
#include <climits>
#include <openssl/err.h>
#include <openssl/rand.h>

namespace {

std::atomic<int> gSimulatedError{0};

} // namespace

namespace secure_random {

bool fill(void* buffer, std::size_t length, int* errorNumber)
{
    int error = gSimulatedError.load();
    if (error == 0) {
        auto* bytes = static_cast<unsigned char*>(buffer);
        // RAND_bytes takes an int count, so larger requests are served in pieces.
        while (length > 0) {
            const int piece = int(std::min<std::size_t>(length, INT_MAX));
            ERR_clear_error();
            errno = 0;
            if (RAND_bytes(bytes, piece) != 1) {
                const unsigned long code = ERR_get_error();
                error = code != 0 ? int(code & INT_MAX) : (errno != 0 ? errno : EIO);
                break;
            }
            bytes += piece;
            length -= std::size_t(piece);
        }
    }
    if (error != 0 && errorNumber)
        *errorNumber = error;
    return error == 0;
}

void simulateFailure(int errorNumber)
{
    gSimulatedError.store(errorNumber);
}

} // namespace secure_random
