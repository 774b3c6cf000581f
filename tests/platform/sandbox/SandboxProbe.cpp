// A small program the sandbox tests confine and then ask to do one thing. It prints what
// came of it as its last line: "ok", or the name of the error (EPERM, EACCES, ...).
//
//   sandbox_probe [--network] [--unconfined] [--no-landlock] [--busy-thread] [--readable PATH]...
//                 [--cpu SECONDS] [--fsize BYTES] ACTION [ARGUMENT]
//
// --network leaves the network first; --unconfined skips confine(); --no-landlock confines
// as on a kernel without Landlock; --busy-thread starts a thread before confining. ACTION is one
// of: features, read PATH, create PATH, write PATH, mkdir PATH, connect PORT, exec PATH, ptrace,
// receive-fd SOCKET, memfd BYTES, threads, alloc BYTES, spin.
#include "platform/sandbox/Sandbox.h"
#include "platform/sandbox/SandboxDetail.h"

#include <arpa/inet.h>
#include <cerrno>
#include <cstdio>
#include <cstdlib>
#include <cstring>
#include <fcntl.h>
#include <netinet/in.h>
#include <string>
#include <sys/mman.h>
#include <sys/ptrace.h>
#include <sys/socket.h>
#include <sys/stat.h>
#include <thread>
#include <unistd.h>
#include <vector>

namespace {

// Prints the outcome of a call that answers -1 with errno on failure.
int report(long result)
{
    if (result < 0) {
        std::printf("%s\n", strerrorname_np(errno));
        return 1;
    }
    std::printf("ok\n");
    return 0;
}

long readPath(const char* path)
{
    const int fd = ::open(path, O_RDONLY | O_CLOEXEC);
    if (fd < 0)
        return -1;
    char byte;
    const long got = ::read(fd, &byte, 1);
    ::close(fd);
    return got;
}

long connectTo(int port)
{
    const int fd = ::socket(AF_INET, SOCK_STREAM | SOCK_CLOEXEC, 0);
    if (fd < 0)
        return -1;
    sockaddr_in address{};
    address.sin_family = AF_INET;
    address.sin_port = htons(uint16_t(port));
    address.sin_addr.s_addr = htonl(INADDR_LOOPBACK);
    const long rc = ::connect(fd, reinterpret_cast<sockaddr*>(&address), sizeof address);
    const int code = errno;
    ::close(fd);
    errno = code;
    return rc;
}

// Receives a descriptor over the socket and copies what it reads to stdout, as a worker is
// handed a file and answers through a descriptor it holds.
long receiveDescriptor(int socket)
{
    char byte;
    iovec data{&byte, 1};
    alignas(cmsghdr) char control[CMSG_SPACE(sizeof(int))];
    msghdr message{};
    message.msg_iov = &data;
    message.msg_iovlen = 1;
    message.msg_control = control;
    message.msg_controllen = sizeof control;
    if (::recvmsg(socket, &message, MSG_CMSG_CLOEXEC) != 1)
        return -1;
    const cmsghdr* header = CMSG_FIRSTHDR(&message);
    if (!header || header->cmsg_type != SCM_RIGHTS)
        return errno = EBADMSG, -1;
    int fd;
    std::memcpy(&fd, CMSG_DATA(header), sizeof fd);
    char buffer[4096];
    long got;
    while ((got = ::read(fd, buffer, sizeof buffer)) > 0) {
        if (::write(STDOUT_FILENO, buffer, size_t(got)) != got)
            return -1;
    }
    if (got == 0)
        std::printf("\n");
    return got;
}

// Fills a sealed memfd and reads it back through a mapping, as a worker hands a picture over.
long fillMemfd(long bytes)
{
    const int fd = ::memfd_create("picture", MFD_CLOEXEC | MFD_ALLOW_SEALING);
    if (fd < 0)
        return -1;
    const std::vector<char> data(size_t(bytes), 'p');
    long rc = ::write(fd, data.data(), data.size());
    if (rc == bytes)
        rc = ::fcntl(fd, F_ADD_SEALS, F_SEAL_SHRINK | F_SEAL_GROW | F_SEAL_WRITE | F_SEAL_SEAL);
    if (rc >= 0) {
        void* mapped = ::mmap(nullptr, size_t(bytes), PROT_READ, MAP_PRIVATE, fd, 0);
        rc = mapped == MAP_FAILED                                   ? -1
             : std::memcmp(mapped, data.data(), size_t(bytes)) == 0 ? 0
                                                                    : (errno = EIO, -1);
        if (mapped != MAP_FAILED)
            ::munmap(mapped, size_t(bytes));
    }
    const int code = errno;
    ::close(fd);
    errno = code;
    return rc;
}

// Threads that allocate, touch and free memory, as a decoder's threads do.
long runThreads()
{
    std::vector<std::thread> threads;
    std::vector<long> sums(4);
    for (size_t i = 0; i < sums.size(); ++i) {
        threads.emplace_back([i, &sums] {
            std::vector<char> block(16 << 20, char(i + 1));
            for (char c : block)
                sums[i] += c;
        });
    }
    for (std::thread& thread : threads)
        thread.join();
    for (size_t i = 0; i < sums.size(); ++i) {
        if (sums[i] != long(i + 1) << 24)
            return errno = EIO, -1;
    }
    return 0;
}

int act(const std::string& action, const char* argument)
{
    if (action == "read")
        return report(readPath(argument));
    if (action == "create")
        return report(::open(argument, O_WRONLY | O_CREAT | O_EXCL | O_CLOEXEC, 0600));
    if (action == "write") {
        const int fd = ::open(argument, O_WRONLY | O_CLOEXEC);
        return report(fd < 0 ? fd : ::write(fd, "changed", 7));
    }
    if (action == "mkdir")
        return report(::mkdir(argument, 0700));
    if (action == "connect")
        return report(connectTo(std::atoi(argument)));
    if (action == "exec") {
        char* const arguments[] = {const_cast<char*>(argument), nullptr};
        return report(::execv(argument, arguments));
    }
    if (action == "ptrace")
        return report(::ptrace(PTRACE_TRACEME, 0, nullptr, nullptr));
    if (action == "receive-fd")
        return report(receiveDescriptor(std::atoi(argument)));
    if (action == "memfd")
        return report(fillMemfd(std::atol(argument)));
    if (action == "threads")
        return report(runThreads());
    if (action == "alloc") {
        void* block = std::malloc(size_t(std::atoll(argument)));
        std::free(block);
        return report(block ? 0 : (errno = ENOMEM, -1));
    }
    if (action == "spin") {
        static volatile int stop = 0;
        while (stop == 0) {
        }
    }
    std::fprintf(stderr, "unknown action %s\n", action.c_str());
    return 2;
}

} // namespace

int main(int argc, char** argv)
{
    bool network = false, confined = true, landlock = true, busyThread = false;
    QStringList readable;
    sandbox::Limits limits;
    int i = 1;
    for (; i < argc && std::strncmp(argv[i], "--", 2) == 0; ++i) {
        const std::string option = argv[i];
        if (option == "--network")
            network = true;
        else if (option == "--unconfined")
            confined = false;
        else if (option == "--no-landlock")
            landlock = false;
        else if (option == "--busy-thread")
            busyThread = true;
        else if (option == "--readable" && i + 1 < argc)
            readable << QString::fromLocal8Bit(argv[++i]);
        else if (option == "--cpu" && i + 1 < argc)
            limits.cpuSeconds = std::atoi(argv[++i]);
        else if (option == "--fsize" && i + 1 < argc)
            limits.fileSizeBytes = std::atoll(argv[++i]);
        else
            return std::fprintf(stderr, "bad option %s\n", option.c_str()), 2;
    }
    if (i >= argc)
        return std::fprintf(stderr, "no action\n"), 2;
    QString error;
    const bool leftNetwork = network && sandbox::leaveNetwork(&error);
    if (network && !leftNetwork)
        std::fprintf(stderr, "leaveNetwork: %s\n", qPrintable(error));
    if (std::strcmp(argv[i], "features") == 0) {
        std::printf("landlock %d network %d\n", sandbox::landlockAbi(), int(leftNetwork));
        return 0;
    }
    if (busyThread)
        std::thread([] { ::pause(); }).detach();
    if (confined && !sandbox::detail::confineWith(limits, readable, landlock, &error)) {
        std::fprintf(stderr, "confine: %s\n", qPrintable(error));
        std::printf("confine-failed\n");
        return 2;
    }
    std::fflush(stdout);
    return act(argv[i], i + 1 < argc ? argv[i + 1] : "");
}
