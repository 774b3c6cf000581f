// The yardstick of the idle benchmark: a bare Qt process with what the agent cannot do
// without, a one-second timer and a network manager. Given a URL, each tick posts a small
// form to it, as the agent does while a session is live.
#include <QGuiApplication>
#include <QNetworkAccessManager>
#include <QNetworkReply>
#include <QNetworkRequest>
#include <QTimer>
#include <QUrl>

int main(int argc, char** argv)
{
    qputenv("QT_QPA_PLATFORM", "offscreen");
    QGuiApplication application(argc, argv);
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
