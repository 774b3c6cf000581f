#include "platform/random/SecureRandom.h"

#include <algorithm>
#include <cerrno>
#include <climits>
#include <openssl/err.h>
#include <openssl/rand.h>

namespace {

secure_random::Source gSource;

} // namespace

namespace secure_random {

bool fill(void* buffer, std::size_t length, int* errorNumber)
{
    if (gSource)
        return gSource(buffer, length, errorNumber);
    auto* bytes = static_cast<unsigned char*>(buffer);
    // RAND_bytes takes an int count, so larger requests are served in pieces.
    while (length > 0) {
        const int piece = int(std::min<std::size_t>(length, INT_MAX));
        ERR_clear_error();
        errno = 0;
        if (RAND_bytes(bytes, piece) != 1) {
            if (errorNumber) {
                const unsigned long code = ERR_get_error();
                *errorNumber = code != 0 ? int(code & INT_MAX) : (errno != 0 ? errno : EIO);
            }
            return false;
        }
        bytes += piece;
        length -= std::size_t(piece);
    }
    return true;
}

void setSource(Source source)
{
    gSource = std::move(source);
}

} // namespace secure_random
