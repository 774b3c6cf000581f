// The yardsticks of the idle benchmark: a bare Qt process with what the agent cannot do
// without, a one-second timer and a network manager. Given a URL, each tick posts a small
// form to it, as the agent does while a session is live. Built twice: as a QGuiApplication
// on the offscreen platform (bench_idle_peer), and with VANTREE_PEER_CORE_ONLY as a
// QCoreApplication that loads no QtGui at all (bench_idle_core_peer).
#ifdef VANTREE_PEER_CORE_ONLY
#include <QCoreApplication>
using PeerApplication = QCoreApplication;
#else
#include <QGuiApplication>
using PeerApplication = QGuiApplication;
#endif
#include <QNetworkAccessManager>
#include <QNetworkReply>
#include <QNetworkRequest>
#include <QTimer>
#include <QUrl>

int main(int argc, char** argv)
{
    qputenv("QT_QPA_PLATFORM", "offscreen");
    PeerApplication application(argc, argv);
    QNetworkAccessManager manager;
    const QUrl url = argc > 1 ? QUrl(QString::fromLocal8Bit(argv[1])) : QUrl();

    QTimer tick;
    tick.setInterval(1000);
    QObject::connect(&tick, &QTimer::timeout, [&] {
        if (url.isEmpty())
            return;
        QNetworkRequest request(url);
        request.setHeader(QNetworkRequest::ContentTypeHeader,
                          QByteArrayLiteral("application/x-www-form-urlencoded"));
        QNetworkReply* reply = manager.post(request, QByteArrayLiteral("computer_id=peer"));
        QObject::connect(reply, &QNetworkReply::finished, reply, &QObject::deleteLater);
    });
    tick.start();
    return application.exec();
}
