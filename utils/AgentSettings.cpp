#include "utils/AgentSettings.h"

#include <QHostAddress>
#include <QMutex>
#include <algorithm>

namespace {

const char kDefaultServerUrl[] = "http://127.0.0.1:8765";
const char kDefaultWebsiteUrl[] = "http://127.0.0.1:8765";
const char kDefaultWebappUrl[] = "http://127.0.0.1:8765/";
const char kDefaultLinkUrl[] = "http://127.0.0.1:8765/l";
const int kDefaultExchangeTimeoutSeconds = 60;
const int kDefaultExchangeDeadlineSeconds = 120;

QMutex gMutex;
QString gServerUrl, gWebsiteUrl, gWebappUrl, gLinkUrl;

QString resolve(const QString& override, const char* environment, const char* fallback)
{
    {
        QMutexLocker lock(&gMutex);
        if (!override.isEmpty())
            return override;
    }
    const QString fromEnvironment = qEnvironmentVariable(environment);
    return fromEnvironment.isEmpty() ? QString::fromLatin1(fallback) : fromEnvironment;
}

QString withoutTrailingSlash(QString url)
{
    while (url.endsWith(QLatin1Char('/')))
        url.chop(1);
    return url;
}

// Longest time limit taken from the environment: a day, so that it stays a valid timer
// interval in milliseconds.
const int kMaxLimitSeconds = 24 * 60 * 60;

// A positive whole number of seconds from the environment (at most a day), else the default.
int secondsFromEnvironment(const char* environment, int fallback)
{
    bool ok = false;
    const int seconds = qEnvironmentVariableIntValue(environment, &ok);
    return ok && seconds > 0 ? std::min(seconds, kMaxLimitSeconds) : fallback;
}

void setOverride(QString& slot, const QString& value)
{
    QMutexLocker lock(&gMutex);
    slot = value;
}

QString copyOf(const QString& slot)
{
    QMutexLocker lock(&gMutex);
    return slot;
}

} // namespace

QString AgentSettings::serverUrl()
{
    return withoutTrailingSlash(
        resolve(copyOf(gServerUrl), "VANTREE_SERVER_URL", kDefaultServerUrl));
}

QString AgentSettings::websiteUrl()
{
    return withoutTrailingSlash(
        resolve(copyOf(gWebsiteUrl), "VANTREE_WEBSITE_URL", kDefaultWebsiteUrl));
}

QString AgentSettings::webappUrl()
{
    return resolve(copyOf(gWebappUrl), "VANTREE_WEBAPP_URL", kDefaultWebappUrl);
}

QString AgentSettings::linkUrl()
{
    return withoutTrailingSlash(resolve(copyOf(gLinkUrl), "VANTREE_LINK_URL", kDefaultLinkUrl));
}

int AgentSettings::exchangeTimeoutSeconds()
{
    return secondsFromEnvironment("VANTREE_EXCHANGE_TIMEOUT", kDefaultExchangeTimeoutSeconds);
}

int AgentSettings::exchangeDeadlineSeconds()
{
    return secondsFromEnvironment("VANTREE_EXCHANGE_DEADLINE", kDefaultExchangeDeadlineSeconds);
}

void AgentSettings::setServerUrlOverride(const QString& url)
{
    setOverride(gServerUrl, url);
}

void AgentSettings::setWebsiteUrlOverride(const QString& url)
{
    setOverride(gWebsiteUrl, url);
}

void AgentSettings::setWebappUrlOverride(const QString& url)
{
    setOverride(gWebappUrl, url);
}

void AgentSettings::setLinkUrlOverride(const QString& url)
{
    setOverride(gLinkUrl, url);
}

QString AgentSettings::serverUrlProblem(const QString& url)
{
    const QUrl parsed(url, QUrl::StrictMode);
    if (!parsed.isValid() || parsed.host().isEmpty())
        return QStringLiteral("the request server URL \"%1\" is not a valid URL").arg(url);
    const QString scheme = parsed.scheme().toLower();
    if (scheme == QLatin1String("https"))
        return QString();
    if (scheme == QLatin1String("http")) {
        const QString host = parsed.host().toLower();
        if (host == QLatin1String("localhost") || QHostAddress(host).isLoopback())
            return QString();
        return QStringLiteral("the request server URL \"%1\" uses http on a host that is not "
                              "loopback; use https")
            .arg(url);
    }
    return QStringLiteral("the request server URL \"%1\" must use https").arg(url);
}
