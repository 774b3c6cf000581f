#include "utils/PageBuffer.h"

#include <cstdint>
#include <cstring>
#include <gtest/gtest.h>
#include <unistd.h>
#include <vector>

namespace {

// Every buffer begins on a page boundary and holds all its bytes, whatever its size, also
// while others of the same size are alive (the allocator would place those 16 bytes past a
// boundary).
TEST(PageBuffer, BeginsOnAPageAndHoldsItsSize)
{
    const auto page = std::uintptr_t(::sysconf(_SC_PAGESIZE));
    std::vector<PageBuffer> buffers;
    for (const std::size_t size : {std::size_t(1), std::size_t(4095), std::size_t(1) << 20,
                                   (std::size_t(1) << 20) + 17, std::size_t(1) << 20}) {
        buffers.emplace_back(size);
        const PageBuffer& buffer = buffers.back();
        EXPECT_EQ(reinterpret_cast<std::uintptr_t>(buffer.data()) % page, 0u) << size;
        EXPECT_EQ(buffer.size(), size);
        std::memset(buffer.data(), 0x5a, size);
        EXPECT_EQ(buffer.data()[size - 1], 0x5a);
    }
}

} // namespace
