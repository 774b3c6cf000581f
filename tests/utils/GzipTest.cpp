// Inflating gzip data up to a limit.
#include "utils/Gzip.h"

#include "tests/support/Gzip.h"

#include <QBuffer>
#include <QRandomGenerator>
#include <gtest/gtest.h>

namespace {

std::optional<QByteArray> inflate(QByteArray packed, qint64 limit)
{
    QBuffer input(&packed);
    input.open(QIODevice::ReadOnly);
    return gunzip(input, limit);
}

TEST(Gzip, InflatesUpToTheLimitAndNoFurther)
{
    // Random bytes barely compress: both sides span several reads and writes.
    QByteArray noise(300 * 1000, Qt::Uninitialized);
    QRandomGenerator generator(7);
    for (char& byte : noise)
        byte = char(generator.bounded(256));
    const QByteArray text = QByteArray("drawing ").repeated(1000);

    struct Case
    {
        const char* what;
        QByteArray packed;
        qint64 limit;
        std::optional<QByteArray> inflated;
    };
    const Case cases[] = {
        {"exactly the limit", gzipped(noise), noise.size(), noise},
        {"one byte over the limit", gzipped(noise), noise.size() - 1, std::nullopt},
        {"text a thousand times smaller packed", gzipped(text), text.size() - 1, std::nullopt},
        {"members one after the other", gzipped(text) + gzipped(noise), text.size() + noise.size(),
         text + noise},
        {"the members together over the limit", gzipped(text) + gzipped(noise),
         text.size() + noise.size() - 1, std::nullopt},
        {"an empty member", gzipped(QByteArray()), 0, QByteArray()},
        {"cut short", gzipped(noise).chopped(100), noise.size(), std::nullopt},
        {"without its trailer", gzipped(text).chopped(8), text.size(), std::nullopt},
        {"other bytes after the member", gzipped(text) + "trailing", text.size(), std::nullopt},
        {"not gzip at all", text, text.size(), std::nullopt},
        {"nothing", QByteArray(), 100, std::nullopt},
    };
    for (const Case& c : cases) {
        const std::optional<QByteArray> inflated = inflate(c.packed, c.limit);
        EXPECT_EQ(inflated.has_value(), c.inflated.has_value()) << c.what;
        if (inflated && c.inflated) {
            EXPECT_TRUE(*inflated == *c.inflated) << c.what;
        }
    }
}

} // namespace
