#include "platform/random/SecureRandom.h"
#include "platform/settings/UserDefaults.h"
#include "storage/vt_FileUtils.h"
#include "storage/vt_SimpleUtils.h"
#include "tests/support/LogCapture.h"
#include "tests/support/TempHome.h"

#include <QRandomGenerator>
#include <QRegularExpression>
#include <QUuid>
#include <atomic>
#include <cerrno>
#include <gtest/gtest.h>
#include <latch>
#include <thread>
#include <vector>

namespace {

bool isUrlSafeIdentifier(const QString& text)
{
    static const QRegularExpression pattern(QStringLiteral("^[A-Za-z0-9_-]{32}$"));
    return pattern.match(text).hasMatch();
}

bool isUpperCaseUuidText(const QString& text)
{
    static const QRegularExpression pattern(
        QStringLiteral("^[0-9A-F]{8}-[0-9A-F]{4}-[0-9A-F]{4}-[0-9A-F]{4}-[0-9A-F]{12}$"));
    return pattern.match(text).hasMatch();
}

TEST(ComputerIdentity, NamesAreFormedFromThePlatformUUID)
{
    const QString platformUUID = vt_FileUtils::getPlatformUUID();
    ASSERT_FALSE(platformUUID.isEmpty());
    EXPECT_EQ(vt_FileUtils::getPlatformUUID(), platformUUID);
    EXPECT_EQ(vt_FileUtils::prefsKeyForComputerID(), u"ComputerUUID_"_qs + platformUUID);
    EXPECT_EQ(vt_FileUtils::keyForComputerPassword(), u"computer_password_"_qs + platformUUID);
}

TEST(ComputerIdentity, IsMadeOnceAndStoredUnderTheComputerKey)
{
    TempHome home;
    const QString identifier = vt_FileUtils::getComputerUUID();
    EXPECT_TRUE(isUrlSafeIdentifier(identifier)) << identifier.toStdString();
    EXPECT_EQ(vt_FileUtils::getComputerUUID(), identifier);
    EXPECT_EQ(UserDefaults::value(vt_FileUtils::prefsKeyForComputerID()).toString(), identifier);
}

TEST(ComputerIdentity, AStoredIdentifierIsOnlyRead)
{
    TempHome home;
    UserDefaults::setValue(vt_FileUtils::prefsKeyForComputerID(),
                           u"6F1C2D8E-0B7A-4C1E-9A55-2F0E6B3D9C10"_qs);
    EXPECT_EQ(vt_FileUtils::getComputerUUID(), u"6F1C2D8E-0B7A-4C1E-9A55-2F0E6B3D9C10"_qs);
}

// Serves the secure random source from a stand-in while the object lives.
class RandomSourceOverride
{
public:
    explicit RandomSourceOverride(secure_random::Source source)
    {
        secure_random::setSource(std::move(source));
    }
    ~RandomSourceOverride() { secure_random::setSource({}); }
};

TEST(ComputerIdentity, ConcurrentFirstCallersShareOneStoredIdentifier)
{
    TempHome home;
    vt_FileUtils::getPlatformUUID();
    std::atomic<int> identifiersMade{0};
    RandomSourceOverride countingSource([&](void* buffer, std::size_t length, int*) {
        ++identifiersMade;
        // Give the other callers a chance to run between the check and the store.
        std::this_thread::yield();
        auto* bytes = static_cast<unsigned char*>(buffer);
        for (std::size_t i = 0; i < length; ++i)
            bytes[i] = static_cast<unsigned char>(QRandomGenerator::global()->bounded(256));
        return true;
    });

    constexpr int kThreads = 16;
    std::latch start(kThreads);
    std::vector<QString> seen(kThreads);
    std::vector<std::thread> threads;
    for (int i = 0; i < kThreads; ++i) {
        threads.emplace_back([&, i] {
            start.arrive_and_wait();
            seen[size_t(i)] = vt_FileUtils::getComputerUUID();
        });
    }
    for (std::thread& thread : threads)
        thread.join();

    const QString stored = UserDefaults::value(vt_FileUtils::prefsKeyForComputerID()).toString();
    EXPECT_TRUE(isUrlSafeIdentifier(stored));
    EXPECT_EQ(identifiersMade.load(), 1);
    for (const QString& identifier : seen)
        EXPECT_EQ(identifier.toStdString(), stored.toStdString());
}

TEST(ComputerIdentity, AFailingRandomSourceGivesAUuidIdentifierNeverAnUnfilledBuffer)
{
    TempHome home;
    vt_FileUtils::getPlatformUUID(); // its one-time log, if any, comes before the capture
    LogCapture log;
    QString identifier;
    {
        RandomSourceOverride brokenSource([](void*, std::size_t, int* errorNumber) {
            *errorNumber = EIO;
            return false;
        });
        EXPECT_FALSE(vt_FileUtils::randomDataOfLength(24));
        identifier = vt_FileUtils::getComputerUUID();
    }
    EXPECT_TRUE(isUpperCaseUuidText(identifier)) << identifier.toStdString();
    EXPECT_EQ(UserDefaults::value(vt_FileUtils::prefsKeyForComputerID()).toString(), identifier);
    EXPECT_EQ(vt_FileUtils::getComputerUUID(), identifier);
    const QStringList failure{u"Unable to generate random bytes: %1"_qs.arg(EIO),
                              u"did not make random string"_qs};
    EXPECT_EQ(log.messages(), failure + failure);
}

TEST(ComputerIdentity, RandomBytesHaveTheAskedLength)
{
    for (const int count : {0, 1, 24, 100000}) {
        const auto bytes = vt_FileUtils::randomDataOfLength(count);
        ASSERT_TRUE(bytes);
        EXPECT_EQ(bytes->size(), count);
    }
    EXPECT_NE(vt_FileUtils::randomDataOfLength(24), vt_FileUtils::randomDataOfLength(24));
}

TEST(ComputerIdentity, UuidTextIsUpperCaseAndNew)
{
    const QString first = vt_FileUtils::UUIDString();
    EXPECT_TRUE(isUpperCaseUuidText(first)) << first.toStdString();
    EXPECT_FALSE(QUuid::fromString(first).isNull());
    EXPECT_NE(vt_FileUtils::UUIDString(), first);
}

TEST(Digest, Sha256HexOfTheUtf8Bytes)
{
    const std::pair<QString, QString> cases[] = {
        {u""_qs, u"e3b0c44298fc1c149afbf4c8996fb92427ae41e4649b934ca495991b7852b855"_qs},
        {u"abc"_qs, u"ba7816bf8f01cfea414140de5dae2223b00361a396177a9cb410ff61f20015ad"_qs},
        {u"é"_qs, u"4a99557e4033c3539de2eb65472017cad5f9557f7a0625a09f1c3f6e2ba69c4c"_qs},
        {u"id~#~pw"_qs, u"d3d7342924ac2c67676801c01a8068e74589e0f1f544a9af95ab77ad2ffd93be"_qs},
    };
    for (const auto& [text, digest] : cases)
        EXPECT_EQ(vt_SimpleUtils::sha256Hex(text), digest) << text.toStdString();
}

} // namespace
