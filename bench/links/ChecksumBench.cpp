// Benchmark of the file checksum against python3's zlib.crc32 over 1 MiB chunks, on the
// same file read from a warm page cache: the best times in this process after a warm-up,
// then the first checksum of a fresh process (this program again, with --crc FILE) against
// the real python3 binary and the read floor `cat FILE > /dev/null`, with CPU time and peak
// memory, medians of paired runs.
//
//   bench_links_checksum [--dir FOLDER] [--mib N] [--runs N]
#include "bench/search/BenchSupport.h"
#include "links/vt_Checksum.h"

#include <QCoreApplication>
#include <QFileInfo>
#include <QRandomGenerator>
#include <QStandardPaths>
#include <QUrl>

namespace {

const char kPeerScript[] = "import sys, zlib\n"
                           "crc = 0\n"
                           "with open(sys.argv[1], 'rb') as f:\n"
                           "    while True:\n"
                           "        chunk = f.read(1048576)\n"
                           "        crc = zlib.crc32(chunk, crc)\n"
                           "        if len(chunk) < 1048576:\n"
                           "            break\n"
                           "print('%08x' % crc)\n";

QString argumentValue(const QStringList& arguments, const QString& name, const QString& fallback)
{
    const qsizetype index = arguments.indexOf(name);
    return index >= 0 && index + 1 < arguments.size() ? arguments.at(index + 1) : fallback;
}

// The file: one MiB of noise written again and again (the checksum reads every byte alike).
void makeFile(const QString& path, int mebibytes)
{
    QFile file(path);
    if (!file.open(QIODevice::WriteOnly))
        return;
    QByteArray chunk(1 << 20, Qt::Uninitialized);
    QRandomGenerator::global()->fillRange(reinterpret_cast<quint32*>(chunk.data()),
                                          chunk.size() / 4);
    for (int i = 0; i < mebibytes; ++i)
        file.write(chunk);
}

QString peerChecksum(const QString& path)
{
    QProcess python;
    python.start(QStringLiteral("python3"),
                 {QStringLiteral("-c"), QString::fromLatin1(kPeerScript), path});
    python.waitForFinished(-1);
    return QString::fromLatin1(python.readAllStandardOutput()).trimmed();
}

} // namespace

int main(int argc, char** argv)
{
    QCoreApplication application(argc, argv);
    const QStringList arguments = application.arguments();
    // The fresh-process side: one checksum, printed.
    if (const QString file = argumentValue(arguments, QStringLiteral("--crc"), {});
        !file.isEmpty()) {
        const QString crc = vt_Checksum::crc32(QUrl::fromLocalFile(file));
        std::printf("%s\n", qPrintable(crc));
        return crc.isEmpty() ? 1 : 0;
    }
    const QString folder = argumentValue(arguments, QStringLiteral("--dir"), QDir::tempPath());
    const int mebibytes = argumentValue(arguments, QStringLiteral("--mib"), "1024").toInt();
    const int runs = argumentValue(arguments, QStringLiteral("--runs"), "3").toInt();

    QTemporaryDir scratch(folder + QStringLiteral("/bench-links-XXXXXX"));
    if (!scratch.isValid()) {
        std::fprintf(stderr, "cannot make a scratch folder in %s\n", qPrintable(folder));
        return 1;
    }
    const QString path = scratch.filePath(QStringLiteral("data.bin"));
    makeFile(path, mebibytes);
    const QUrl url = QUrl::fromLocalFile(path);

    const QString ours = vt_Checksum::crc32(url);
    const QString peer = peerChecksum(path);
    if (ours != peer) {
        std::fprintf(stderr, "checksums differ: ours %s, python %s\n", qPrintable(ours),
                     qPrintable(peer));
        return 1;
    }
    const double oursSeconds = bench::bestSeconds([&] { vt_Checksum::crc32(url); }, runs);
    const double peerSeconds = bench::bestSeconds(
        [&] {
            bench::runShell(QStringLiteral("python3 -c ") +
                            bench::shellQuoted(QString::fromLatin1(kPeerScript)) +
                            QLatin1Char(' ') + bench::shellQuoted(path));
        },
        runs);
    const QByteArray name = QStringLiteral("CRC-32 of a %1 MiB file").arg(mebibytes).toUtf8();
    bench::report(name.constData(), oursSeconds, peerSeconds, 0.4);

    // The interpreter itself, not a wrapper script that starts it.
    const QString python =
        QFileInfo(QStandardPaths::findExecutable(QStringLiteral("python3"))).canonicalFilePath();
    bench::reportFresh(name.constData(),
                       {{QStringLiteral("agent"),
                         {QCoreApplication::applicationFilePath(), QStringLiteral("--crc"), path}},
                        {QStringLiteral("cat > /dev/null"), {QStringLiteral("cat"), path}},
                        {QStringLiteral("python3 zlib.crc32"),
                         {python, QStringLiteral("-c"), QString::fromLatin1(kPeerScript), path}}},
                       std::max(5, runs), 2.0);
    return 0;
}
