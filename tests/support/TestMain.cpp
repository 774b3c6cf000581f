// main() of every unit test: a GUI application on the offscreen platform, so tests can use
// timers, event loops, images and icons without a display.
#include <QByteArray>
#include <QGuiApplication>
#include <gtest/gtest.h>
#include <pwd.h>
#include <sys/stat.h>
#include <unistd.h>

namespace {

// Without a session (CI, a root shell) XDG_RUNTIME_DIR is unset and Qt warns on every start,
// also while ctest lists the cases, before taking the folder below. Take it here, quietly.
void setRuntimeFolderWhenUnset()
{
    if (!qEnvironmentVariableIsEmpty("XDG_RUNTIME_DIR"))
        return;
    const passwd* user = ::getpwuid(::geteuid());
    const QByteArray folder = QByteArray("/tmp/runtime-") +
                              (user ? QByteArray(user->pw_name) : QByteArray::number(::geteuid()));
    ::mkdir(folder.constData(), 0700);
    struct stat status = {};
    if (::lstat(folder.constData(), &status) == 0 && S_ISDIR(status.st_mode) &&
        status.st_uid == ::geteuid() && (status.st_mode & 0777) == 0700)
        qputenv("XDG_RUNTIME_DIR", folder);
}

} // namespace

int main(int argc, char** argv)
{
    if (qEnvironmentVariableIsEmpty("QT_QPA_PLATFORM"))
        qputenv("QT_QPA_PLATFORM", "offscreen");
    setRuntimeFolderWhenUnset();
    QGuiApplication application(argc, argv);
    ::testing::InitGoogleTest(&argc, argv);
    return RUN_ALL_TESTS();
}
