// `vantree password set --stdin` and `vantree password clear`: the access password from the
// command line, as the preferences window would save it.
#include "app/PasswordCommand.h"

#include "platform/keychain/ls_Keychain.h"
#include "storage/vt_ComputerRegistration.h"
#include "storage/vt_FileUtils.h"

#include <QCoreApplication>
#include <QStringDecoder>
#include <cstdio>
#include <termios.h>
#include <unistd.h>

namespace {

// Turns the terminal's echo off while it lives, so a typed password is not shown.
class EchoOff
{
public:
    EchoOff()
    {
        if (::isatty(STDIN_FILENO) && ::tcgetattr(STDIN_FILENO, &m_saved) == 0) {
            termios quiet = m_saved;
            quiet.c_lflag &= ~tcflag_t(ECHO);
            m_active = ::tcsetattr(STDIN_FILENO, TCSAFLUSH, &quiet) == 0;
        }
    }
    ~EchoOff()
    {
        if (m_active) {
            ::tcsetattr(STDIN_FILENO, TCSAFLUSH, &m_saved);
            std::fputs("\n", stderr);
        }
    }
    EchoOff(const EchoOff&) = delete;
    EchoOff& operator=(const EchoOff&) = delete;

private:
    termios m_saved{};
    bool m_active = false;
};

// A longer line is no password (a file or device piped in by mistake): reading stops there
// instead of growing without bound.
constexpr qsizetype kMaxPasswordBytes = 4096;

// One line of standard input without its line end, or nothing, with the reason, when it is
// too long, not UTF-8, or missing: end of input before any byte is no line at all (a
// command that failed before the pipe), and must not pass for an empty password.
std::optional<QString> readPasswordLine(QString& problem)
{
    if (::isatty(STDIN_FILENO))
        std::fputs("Password: ", stderr);
    EchoOff echoOff;
    const QString tooLong =
        QStringLiteral("the password is longer than %1 bytes").arg(kMaxPasswordBytes);
    QByteArray line;
    int c = std::getchar();
    if (c == EOF) {
        problem = QStringLiteral("no password line on standard input (end of input): nothing "
                                 "changed; an empty line clears the password");
        return std::nullopt;
    }
    for (; c != EOF && c != '\n'; c = std::getchar()) {
        // Room for the password and the CR of a CR LF line end; a byte more is too long.
        if (line.size() > kMaxPasswordBytes) {
            problem = tooLong;
            return std::nullopt;
        }
        line.append(char(c));
    }
    if (line.endsWith('\r'))
        line.chop(1);
    if (line.size() > kMaxPasswordBytes) {
        problem = tooLong;
        return std::nullopt;
    }
    QStringDecoder decoder(QStringDecoder::Utf8);
    const QString text = decoder.decode(line);
    if (decoder.hasError()) {
        problem = QStringLiteral("the password is not valid UTF-8");
        return std::nullopt;
    }
    return text;
}

} // namespace

int runPasswordCommand(CommandContext& context)
{
    QCoreApplication application(context.argc, context.argv);
    const QStringList& arguments = context.arguments;
    const QString command = QStringLiteral("password");
    const QString action = arguments.value(0);
    if (action.isEmpty())
        return usageError(command, QStringLiteral("password needs set --stdin or clear"));
    if (action != QLatin1String("set") && action != QLatin1String("clear"))
        return usageError(command, QStringLiteral("unknown password action %1").arg(action));
    const bool set = action == QLatin1String("set");
    const QStringList options = arguments.mid(1);
    if (set && !options.contains(QStringLiteral("--stdin")))
        return usageError(command, QStringLiteral("password set reads the password from "
                                                  "standard input: use --stdin"));
    for (const QString& option : options) {
        if (!set || option != QLatin1String("--stdin"))
            return usageError(command,
                              QStringLiteral("password %1 does not take %2").arg(action, option));
    }

    QString password;
    if (set) {
        QString problem;
        const std::optional<QString> line = readPasswordLine(problem);
        if (!line) {
            printText(stderr, QStringLiteral("vantree: %1\n").arg(problem));
            return 1;
        }
        password = *line;
    }
    // Run from a terminal, a person is there to answer the prompt a keyring may show; a
    // script is not, and gets the agent's own short wait.
    const auto waiter = ::isatty(STDIN_FILENO) || ::isatty(STDERR_FILENO)
                            ? ls_Keychain::Waiter::Person
                            : ls_Keychain::Waiter::Background;
    switch (ls_Keychain::setString(password, vt_FileUtils::keyForComputerPassword(), waiter)) {
    case ls_Keychain::WriteResult::Stored:
        break;
    case ls_Keychain::WriteResult::Unanswered:
        printText(stderr,
                  QStringLiteral("vantree: the %1 password store did not answer in time; the "
                                 "keyring may still apply the change when its prompt is "
                                 "answered\n")
                      .arg(ls_Keychain::storeName()));
        return 1;
    case ls_Keychain::WriteResult::Failed:
        printText(stderr, QStringLiteral("vantree: the password could not be stored in the %1 "
                                         "password store (run with --log-stderr for the reason)\n")
                              .arg(ls_Keychain::storeName()));
        return 1;
    }
    // The computer info files tell the web application whether a password is set.
    vt_ComputerRegistration::updateComputerInfo();
    std::puts(password.isEmpty() ? "password cleared" : "password set");
    return 0;
}
