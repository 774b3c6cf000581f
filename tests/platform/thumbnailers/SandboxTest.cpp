// Runs of installed thumbnailers: fake ones, shell scripts in a temporary data folder,
// stand in for the programs a desktop installs.
#include "platform/quicklook/QuickLook.h"
#include "platform/thumbnailers/DesktopThumbnailers.h"
#include "tests/support/ImageFixtures.h"
#include "tests/support/TempHome.h"
#include "utils/NativePaths.h"

#include <QDirIterator>
#include <QFile>
#include <QMimeDatabase>
#include <QTcpServer>
#include <QThread>
#include <fcntl.h>
#include <future>
#include <gtest/gtest.h>
#include <sys/stat.h>
#include <unistd.h>

namespace {

using thumbnailers::Outcome;

// Installs fake thumbnailers in the data home of a temporary home folder, where they come
// before the system's.
class InstalledThumbnailerTest : public ::testing::Test
{
protected:
    void SetUp() override
    {
        if (!thumbnailers::sandboxAvailable())
            GTEST_SKIP() << "bubblewrap cannot make a sandbox on this machine";
    }
    // Installs a thumbnailer for the types whose program is the shell script's body.
    void install(const QString& name, const QString& types, const QString& body,
                 const QString& fields = QStringLiteral("%i %o")) const
    {
        const QString script =
            home.writeFile(QStringLiteral("bin/") + name, ("#!/bin/bash\n" + body + "\n").toUtf8());
        ::chmod(QFile::encodeName(script).constData(), 0755);
        home.writeFile(QStringLiteral(".local/share/thumbnailers/%1.thumbnailer").arg(name),
                       QStringLiteral("[Thumbnailer Entry]\nExec=%1 %2\nMimeType=%3\n")
                           .arg(script, fields, types)
                           .toUtf8());
    }
    QString input(const QString& name, const QByteArray& bytes) const
    {
        return home.writeFile(QStringLiteral("files/") + name, bytes);
    }
    static std::optional<thumbnailers::Result> run(const QString& path,
                                                   const char* type = "image/heif", int size = 128)
    {
        return thumbnailers::installedThumbnail(path, QMimeDatabase().mimeTypeForName(type), size);
    }

    TempHome home;
    QByteArray picture = fixtures::encoded(fixtures::solidImage(QSize(64, 48), Qt::blue), "png");
};

struct RunCase
{
    const char* name;
    const char* body;
    const char* fields;
    Outcome outcome;
};

class RunTest : public InstalledThumbnailerTest, public ::testing::WithParamInterface<RunCase>
{
};

TEST_P(RunTest, TakesTheWrittenFileOnlyFromARunThatSucceeded)
{
    const RunCase& c = GetParam();
    install(QStringLiteral("fake"), QStringLiteral("image/heif"), QLatin1String(c.body),
            QLatin1String(c.fields));
    const std::optional<thumbnailers::Result> result =
        run(input(QStringLiteral("photo.heic"), picture), "image/heif", 77);
    ASSERT_TRUE(result.has_value());
    EXPECT_EQ(result->outcome, c.outcome);
    EXPECT_EQ(result->output, c.outcome == Outcome::Written ? picture : QByteArray());
}

INSTANTIATE_TEST_SUITE_P(
    Programs, RunTest,
    ::testing::Values(
        RunCase{"copiesTheInput", R"(cp "$1" "$2")", "%i %o", Outcome::Written},
        RunCase{"readsTheUri", R"([[ $1 == file:///* ]] && cp "${1#file://}" "$2")", "%u %o",
                Outcome::Written},
        RunCase{"getsTheSize", R"([[ $1 == 77 ]] && cp "$2" "$3")", "%s %i %o", Outcome::Written},
        RunCase{"writesNothing", "exit 0", "%i %o", Outcome::Failed},
        RunCase{"failsAfterWriting", R"(cp "$1" "$2"; exit 3)", "%i %o", Outcome::Failed},
        RunCase{"writesALink", R"(ln -s "$1" "$2")", "%i %o", Outcome::Failed},
        RunCase{"writesTooMuch", R"(head -c 40000000 /dev/zero > "$2")", "%i %o", Outcome::Failed},
        // Many files each under the cap fill the private /tmp before the picture fits.
        RunCase{"fillsItsTmp",
                R"(for i in {1..80}; do head -c 1000000 /dev/zero > /tmp/$i || exit; done
                   cp "$1" "$2")",
                "%i %o", Outcome::Failed}),
    [](const ::testing::TestParamInfo<RunCase>& info) { return std::string(info.param.name); });

TEST_F(InstalledThumbnailerTest, NothingRunsForTypesNoThumbnailerTakes)
{
    install(QStringLiteral("fake"), QStringLiteral("image/heif"), R"(cp "$1" "$2")");
    EXPECT_FALSE(run(input(QStringLiteral("a.zip"), picture), "application/zip").has_value());
    EXPECT_FALSE(run(home.makeFolder(QStringLiteral("folder"))).has_value());
}

// Names with blanks, field-code look-alikes and bytes that are not UTF-8 reach the
// thumbnailer as the same file.
TEST_F(InstalledThumbnailerTest, ReachesFilesWhateverTheirNames)
{
    install(QStringLiteral("fake"), QStringLiteral("image/heif"), R"(cp "$1" "$2")");
    const QString folder = home.makeFolder(QStringLiteral("files"));
    for (const QByteArray& name : {QByteArray("two words.heic"), QByteArray("100% %i %o %%.heic"),
                                   QByteArray("caf\xe9 \xff.heic")}) {
        const QByteArray bytes =
            fixtures::encoded(fixtures::solidImage(QSize(8, 8), QColor(name.size(), 0, 0)), "png");
        const QByteArray native = QFile::encodeName(folder) + '/' + name;
        const int descriptor = ::open(native.constData(), O_WRONLY | O_CREAT | O_TRUNC, 0644);
        ASSERT_GE(descriptor, 0);
        ASSERT_EQ(::write(descriptor, bytes.constData(), size_t(bytes.size())), bytes.size());
        ::close(descriptor);

        const paths::ReachablePath item(paths::fromNative(native.toStdString()));
        ASSERT_TRUE(item.valid()) << name.constData();
        const std::optional<thumbnailers::Result> result = run(item.path());
        ASSERT_TRUE(result.has_value()) << name.constData();
        EXPECT_EQ(result->outcome, Outcome::Written) << name.constData();
        EXPECT_EQ(result->output, bytes) << name.constData();
    }
}

struct EscapeCase
{
    const char* name;
    const char* attempt; // a command that must fail; %1 is the home folder, %2 a listening
                         // port on the loopback address, %3 the test's process id
};

class ConfinementTest : public InstalledThumbnailerTest,
                        public ::testing::WithParamInterface<EscapeCase>
{
};

// Each program tries one thing and writes something else than the picture when that
// works; the outside is checked too.
TEST_P(ConfinementTest, KeepsTheProgramFromTheUsersFilesAndTheNetwork)
{
    home.writeFile(QStringLiteral(".config/vantree/secrets.json"), R"({"me":"secret"})");
    QTcpServer server;
    ASSERT_TRUE(server.listen(QHostAddress::LocalHost));
    qputenv("VANTREE_TEST_MARKER", "outside");

    const QString attempt = QString::fromUtf8(GetParam().attempt)
                                .replace(QStringLiteral("%1"), home.path())
                                .replace(QStringLiteral("%2"), QString::number(server.serverPort()))
                                .replace(QStringLiteral("%3"), QString::number(::getpid()));
    install(QStringLiteral("fake"), QStringLiteral("image/heif"),
            QStringLiteral("if %1; then echo escaped > \"$2\"; else cp \"$1\" \"$2\"; fi")
                .arg(attempt));
    const QString path = input(QStringLiteral("photo.heic"), picture);
    const std::optional<thumbnailers::Result> result = run(path);
    qunsetenv("VANTREE_TEST_MARKER");

    ASSERT_TRUE(result.has_value());
    EXPECT_EQ(result->outcome, Outcome::Written);
    EXPECT_EQ(result->output, picture);
    QFile written(path);
    ASSERT_TRUE(written.open(QIODevice::ReadOnly));
    EXPECT_EQ(written.readAll(), picture);
    EXPECT_FALSE(QFile::exists(home.file(QStringLiteral("escaped"))));
    EXPECT_FALSE(server.waitForNewConnection(100));
}

INSTANTIATE_TEST_SUITE_P(
    Attempts, ConfinementTest,
    ::testing::Values(
        EscapeCase{"readTheSecrets", R"(grep -q secret "%1/.config/vantree/secrets.json")"},
        EscapeCase{"writeTheHomeFolder", R"(mkdir -p "%1" && touch "%1/escaped" && ls "%1/files")"},
        EscapeCase{"writeTheInput", R"(echo more >> "$1")"},
        EscapeCase{"connectToLoopback", R"((exec 3<>/dev/tcp/127.0.0.1/%2))"},
        EscapeCase{"resolveAHost", R"(getent hosts example.org)"},
        EscapeCase{"inheritTheEnvironment", R"(env | grep -q VANTREE_TEST_MARKER)"},
        EscapeCase{"seeTheAgentsProcesses", R"(ls /proc | grep -qx %3)"}),
    [](const ::testing::TestParamInfo<EscapeCase>& info) { return std::string(info.param.name); });

// True once no process runs with the arguments.
bool gone(const QByteArray& commandLine)
{
    for (int attempt = 0; attempt < 500; ++attempt) {
        bool found = false;
        QDirIterator processes(QStringLiteral("/proc"), QDir::Dirs | QDir::NoDotAndDotDot);
        while (processes.hasNext() && !found) {
            QFile file(processes.next() + QStringLiteral("/cmdline"));
            found = file.open(QIODevice::ReadOnly) && file.readAll() == commandLine;
        }
        if (!found)
            return true;
        QThread::msleep(10);
    }
    return false;
}

TEST_F(InstalledThumbnailerTest, KillsEverythingItStartedAtTheTimeLimit)
{
    qputenv("VANTREE_THUMBNAILER_TIMEOUT", "0.3");
    install(QStringLiteral("fake"), QStringLiteral("image/heif"),
            R"(sleep 987.654 & sleep 987.654; cp "$1" "$2")");
    const std::optional<thumbnailers::Result> result = run(input("photo.heic", picture));
    qunsetenv("VANTREE_THUMBNAILER_TIMEOUT");
    ASSERT_TRUE(result.has_value());
    EXPECT_EQ(result->outcome, Outcome::TimedOut);
    EXPECT_TRUE(gone(QByteArrayLiteral("sleep\0"
                                       "987.654\0")));
}

TEST_F(InstalledThumbnailerTest, RunsSeveralAtOnce)
{
    install(QStringLiteral("fake"), QStringLiteral("image/heif"), R"(cp "$1" "$2")");
    std::vector<QByteArray> pictures;
    std::vector<std::future<std::optional<thumbnailers::Result>>> runs;
    for (int index = 0; index < 8; ++index) {
        pictures.push_back(fixtures::encoded(
            fixtures::solidImage(QSize(16, 16), QColor(index * 30, 0, 0)), "png"));
        const QString path = input(QStringLiteral("%1.heic").arg(index), pictures.back());
        runs.push_back(std::async(std::launch::async, [path] { return run(path); }));
    }
    for (int index = 0; index < 8; ++index) {
        const std::optional<thumbnailers::Result> result = runs[size_t(index)].get();
        ASSERT_TRUE(result.has_value());
        EXPECT_EQ(result->outcome, Outcome::Written) << index;
        EXPECT_EQ(result->output, pictures[size_t(index)]) << index;
    }
}

struct OutputCase
{
    const char* name;
    const char* type;     // the type the thumbnailer takes
    const char* file;     // the pictured file's name
    QByteArray written;   // what the thumbnailer writes
    bool fromThumbnailer; // the picture is the thumbnailer's
    bool damaged;
};

class ThumbnailServiceTest : public InstalledThumbnailerTest,
                             public ::testing::WithParamInterface<OutputCase>
{
};

// Through the thumbnail service: the files its own readers take stay theirs, and what the
// thumbnailer writes is read as a PNG with the readers' limits.
TEST_P(ThumbnailServiceTest, PicturesOtherTypesWithTheThumbnailersPng)
{
    const OutputCase& c = GetParam();
    install(QStringLiteral("fake"), QLatin1String(c.type),
            QStringLiteral("base64 -d > \"$2\" <<'END'\n%1\nEND")
                .arg(QString::fromLatin1(c.written.toBase64())));
    const QString path =
        input(QLatin1String(c.file),
              fixtures::encoded(fixtures::solidImage(QSize(40, 40), Qt::red), "png"));
    const quicklook::Thumbnail thumbnail =
        quicklook::FileThumbnailer().thumbnailImageCreate(path, QSizeF(32, 32), false);
    EXPECT_EQ(thumbnail.damaged, c.damaged);
    if (c.damaged)
        return;
    ASSERT_FALSE(thumbnail.image.isNull());
    EXPECT_TRUE(
        fixtures::isNear(thumbnail.image.pixel(10, 10), c.fromThumbnailer ? Qt::blue : Qt::red));
    EXPECT_LE(thumbnail.image.width(), 32);
    EXPECT_LE(thumbnail.image.height(), 32);
}

INSTANTIATE_TEST_SUITE_P(
    Outputs, ThumbnailServiceTest,
    ::testing::Values(
        OutputCase{"png", "image/heif", "photo.heic",
                   fixtures::encoded(fixtures::solidImage(QSize(64, 48), Qt::blue), "png"), true,
                   false},
        OutputCase{"builtInReaderFirst", "image/png", "photo.png",
                   fixtures::encoded(fixtures::solidImage(QSize(64, 48), Qt::blue), "png"), false,
                   false},
        OutputCase{"notAPicture", "image/heif", "photo.heic", "not a picture", false, true},
        OutputCase{"jpegInsteadOfPng", "image/heif", "photo.heic",
                   fixtures::encoded(fixtures::solidImage(QSize(64, 48), Qt::blue), "jpeg"), false,
                   true},
        OutputCase{"tooManyPixels", "image/heif", "photo.heic",
                   fixtures::pngDeclaring(QSize(30000, 30000)), false, true}),
    [](const ::testing::TestParamInfo<OutputCase>& info) { return std::string(info.param.name); });

} // namespace
