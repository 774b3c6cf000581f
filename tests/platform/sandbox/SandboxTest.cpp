// The confinement, checked on a probe program that confines itself and then tries one thing
// a decoder might try: each case is a command line of the probe and what must come of it.
#include "tests/support/TempHome.h"

#include <QProcess>
#include <QTcpServer>
#include <QTemporaryDir>
#include <csignal>
#include <cstring>
#include <fcntl.h>
#include <gtest/gtest.h>
#include <iostream>
#include <sys/socket.h>
#include <unistd.h>

#if defined(__SANITIZE_ADDRESS__)
constexpr bool kAddressSanitizer = true;
#elif defined(__has_feature)
constexpr bool kAddressSanitizer = __has_feature(address_sanitizer);
#else
constexpr bool kAddressSanitizer = false;
#endif

namespace {

// The probe's descriptor number of its end of the socketpair the test hands files over.
constexpr int kProbeSocket = 50;
const QByteArray kHandedText = "bytes handed over as a descriptor";

struct ProbeResult
{
    QString outcome;   // the last line: "ok", an error name, or "killed" by a signal
    QByteArray output; // stdout before the last line
    int signal = 0;
};

// How a case runs: confined in each mode, or once with its own options only.
enum class Run
{
    Confined,
    Once
};

struct ProbeCase
{
    const char* name;
    Run run;
    QStringList arguments;                // {home}, {scratch}, {system} and {port} are replaced
    QString expected;                     // "refused" is EPERM or EACCES
    QString expectedWithoutLandlock = {}; // when it differs
    bool needsNetworkNamespace = false;
    bool addressSpaceLimited = false; // RLIMIT_AS, which is not applied under ASan
};

// What the kernel offers, as the probe finds it.
struct Features
{
    int landlockAbi = 0;
    bool networkNamespace = false;
};

class SandboxTest : public ::testing::Test
{
protected:
    void SetUp() override
    {
        ASSERT_TRUE(m_scratch.isValid() && m_system.isValid());
        m_home.writeFile(QStringLiteral(".config/vantree/secrets.json"),
                         R"({"user": "the password"})");
        writeFile(m_scratch.filePath(QStringLiteral("existing.txt")), "unchanged");
        writeFile(m_scratch.filePath(QStringLiteral("handed.txt")), kHandedText);
        writeFile(m_system.filePath(QStringLiteral("fonts/data.txt")), "system data");
        ASSERT_TRUE(m_listener.listen(QHostAddress::LocalHost));
    }

    static void writeFile(const QString& path, const QByteArray& contents)
    {
        QDir().mkpath(QFileInfo(path).path());
        QFile file(path);
        ASSERT_TRUE(file.open(QIODevice::WriteOnly));
        file.write(contents);
    }

    QStringList expand(const QStringList& arguments) const
    {
        QStringList expanded;
        for (QString argument : arguments) {
            argument.replace(QStringLiteral("{home}"), m_home.path());
            argument.replace(QStringLiteral("{scratch}"), m_scratch.path());
            argument.replace(QStringLiteral("{system}"), m_system.path());
            argument.replace(QStringLiteral("{port}"), QString::number(m_listener.serverPort()));
            expanded << argument;
        }
        return expanded;
    }

    // Runs the probe with its end of a fresh socketpair at kProbeSocket, the handed file
    // already sent over it.
    ProbeResult runProbe(const QStringList& arguments) const
    {
        int pair[2];
        EXPECT_EQ(::socketpair(AF_UNIX, SOCK_STREAM | SOCK_CLOEXEC, 0, pair), 0);
        sendHandedFile(pair[0]);
        QProcess probe;
        const int probeEnd = pair[1];
        probe.setChildProcessModifier([probeEnd] { ::dup2(probeEnd, kProbeSocket); });
        probe.start(QStringLiteral(SANDBOX_PROBE), expand(arguments));
        const bool finished = probe.waitForFinished(120000);
        ::close(pair[0]);
        ::close(pair[1]);
        EXPECT_TRUE(finished) << "the probe did not finish";
        const QByteArray errors = probe.readAllStandardError();
        if (!errors.isEmpty())
            std::cerr << "probe: " << errors.constData();
        ProbeResult result;
        if (probe.exitStatus() == QProcess::CrashExit) {
            result.outcome = QStringLiteral("killed");
            result.signal = probe.exitCode();
            return result;
        }
        QByteArray output = probe.readAllStandardOutput();
        output.chop(1);
        const qsizetype lastLine = output.lastIndexOf('\n');
        result.outcome = QString::fromUtf8(output.mid(lastLine + 1));
        result.output = output.left(std::max<qsizetype>(lastLine, 0));
        return result;
    }

    void sendHandedFile(int socket) const
    {
        const QByteArray path = QFile::encodeName(m_scratch.filePath(QStringLiteral("handed.txt")));
        const int fd = ::open(path.constData(), O_RDONLY | O_CLOEXEC);
        ASSERT_GE(fd, 0);
        char byte = 'f';
        iovec data{&byte, 1};
        alignas(cmsghdr) char control[CMSG_SPACE(sizeof(int))] = {};
        msghdr message{};
        message.msg_iov = &data;
        message.msg_iovlen = 1;
        message.msg_control = control;
        message.msg_controllen = sizeof control;
        cmsghdr* header = CMSG_FIRSTHDR(&message);
        header->cmsg_level = SOL_SOCKET;
        header->cmsg_type = SCM_RIGHTS;
        header->cmsg_len = CMSG_LEN(sizeof(int));
        std::memcpy(CMSG_DATA(header), &fd, sizeof fd);
        EXPECT_EQ(::sendmsg(socket, &message, 0), 1);
        ::close(fd);
    }

    Features features() const
    {
        const ProbeResult result = runProbe({QStringLiteral("--network"), "features"});
        const QStringList words = result.outcome.split(QLatin1Char(' '));
        EXPECT_EQ(words.size(), 4) << result.outcome.toStdString();
        return {words.value(1).toInt(), words.value(3) == QLatin1String("1")};
    }

    TempHome m_home;
    QTemporaryDir m_scratch;
    QTemporaryDir m_system;
    QTcpServer m_listener;
};

TEST_F(SandboxTest, ProbeIsConfined)
{
    const Features kernel = features();
    if (kernel.landlockAbi == 0)
        std::cout << "The kernel has no Landlock: only the seccomp-only confinement is checked\n";
    if (!kernel.networkNamespace)
        std::cout << "The kernel refuses user namespaces: the network is refused by the seccomp "
                     "filter alone\n";

    const QString secrets = QStringLiteral("{home}/.config/vantree/secrets.json");
    const QString refused = QStringLiteral("refused");
    const QString ok = QStringLiteral("ok");
    const ProbeCase cases[] = {
        // Unconfined, the probe can do what the confined cases below must not: the
        // refusals come from the confinement, not from the fixture.
        {"reads the secrets unconfined", Run::Once, {"--unconfined", "read", secrets}, ok},
        {"connects unconfined", Run::Once, {"--unconfined", "connect", "{port}"}, ok},
        {"the network namespace alone leaves loopback down",
         Run::Once,
         {"--network", "--unconfined", "connect", "{port}"},
         "ENETUNREACH",
         {},
         true},

        {"cannot read the secrets by path", Run::Confined, {"read", secrets}, refused},
        {"cannot connect to a listener on 127.0.0.1",
         Run::Confined,
         {"connect", "{port}"},
         refused},
        {"cannot create a file", Run::Confined, {"create", "{scratch}/new.txt"}, refused},
        {"cannot open a file for writing",
         Run::Confined,
         {"write", "{scratch}/existing.txt"},
         refused},
        {"cannot make a folder", Run::Confined, {"mkdir", "{scratch}/folder"}, refused},
        {"cannot create a file under the readable paths",
         Run::Confined,
         {"create", "{system}/fonts/new.txt"},
         refused},
        {"cannot execute a program", Run::Confined, {"exec", "/bin/true"}, refused},
        {"cannot trace", Run::Confined, {"ptrace"}, refused},
        {"reads a file under the readable paths",
         Run::Confined,
         {"read", "{system}/fonts/data.txt"},
         ok,
         refused},
        {"reads a descriptor received over the socketpair and writes to stdout",
         Run::Confined,
         {"receive-fd", QString::number(kProbeSocket)},
         ok},
        {"runs threads that allocate", Run::Confined, {"threads"}, ok},
        {"fills a sealed memfd within its file size limit",
         Run::Confined,
         {"--fsize", "1048576", "memfd", "65536"},
         ok},
        {"a memfd beyond the file size limit fails without killing",
         Run::Confined,
         {"memfd", "65536"},
         "EFBIG"},
        {"cannot allocate beyond the address space limit",
         Run::Confined,
         {"alloc", QString::number(3LL << 30)},
         "ENOMEM",
         {},
         false,
         true},
        // Landlock would leave a thread that runs already unconfined, so confine() refuses
        // to start; the seccomp filter reaches every thread.
        {"refuses to confine with a thread running",
         Run::Confined,
         {"--busy-thread", "read", secrets},
         "confine-failed",
         refused},
        {"is killed at the CPU time limit", Run::Confined, {"--cpu", "1", "spin"}, "killed"},
    };

    // Seccomp only, as on a kernel without Landlock or user namespaces, and everything the
    // kernel offers.
    struct Mode
    {
        const char* name;
        QStringList options;
        bool landlock;
    };
    const QStringList readable{"--readable", "{system}"};
    const Mode modes[] = {
        {"seccomp only", QStringList{"--no-landlock"} + readable, false},
        {"full", (kernel.networkNamespace ? QStringList{"--network"} : QStringList{}) + readable,
         kernel.landlockAbi > 0},
    };

    for (const ProbeCase& probeCase : cases) {
        if (probeCase.needsNetworkNamespace && !kernel.networkNamespace)
            continue;
        if (probeCase.addressSpaceLimited && kAddressSanitizer) {
            std::cout << "Skipped under AddressSanitizer: " << probeCase.name << "\n";
            continue;
        }
        for (const Mode& mode : modes) {
            const bool once = probeCase.run == Run::Once;
            const QStringList arguments =
                once ? probeCase.arguments : mode.options + probeCase.arguments;
            SCOPED_TRACE(std::string(probeCase.name) + " (" + (once ? "once" : mode.name) +
                         "): " + expand(arguments).join(' ').toStdString());
            const QString expected = !mode.landlock && !probeCase.expectedWithoutLandlock.isEmpty()
                                         ? probeCase.expectedWithoutLandlock
                                         : probeCase.expected;
            const ProbeResult result = runProbe(arguments);
            if (expected == refused) {
                EXPECT_TRUE(result.outcome == "EPERM" || result.outcome == "EACCES")
                    << result.outcome.toStdString();
            } else {
                EXPECT_EQ(result.outcome, expected);
            }
            if (expected == QLatin1String("killed")) {
                EXPECT_TRUE(result.signal == SIGKILL || result.signal == SIGXCPU) << result.signal;
            }
            if (probeCase.arguments.contains("receive-fd")) {
                EXPECT_EQ(result.output, kHandedText);
            }
            if (once)
                break;
        }
    }

    // The refused writes left the scratch folder as it was.
    EXPECT_FALSE(QFileInfo::exists(m_scratch.filePath(QStringLiteral("new.txt"))));
    EXPECT_FALSE(QFileInfo::exists(m_scratch.filePath(QStringLiteral("folder"))));
    EXPECT_FALSE(QFileInfo::exists(m_system.filePath(QStringLiteral("fonts/new.txt"))));
    QFile existing(m_scratch.filePath(QStringLiteral("existing.txt")));
    ASSERT_TRUE(existing.open(QIODevice::ReadOnly));
    EXPECT_EQ(existing.readAll(), "unchanged");
}

} // namespace
