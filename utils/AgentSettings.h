// The agent's settings that are not stored (request server, web site, web application and
// link service addresses, the exchange time limits) and the protocol constants shared
// with the web application.
//
// Each setting is a command-line option overriding an environment variable overriding the
// compiled default; the command line sets the overrides once at start.
#pragma once

#include <QString>
#include <QUrl>

namespace protocol {

// Separator between the computer identifier and the password in the key string.
inline constexpr char kKeyStringSeparator[] = "~#~";
// Initialisation vector of the request cipher: 16 ASCII bytes.
inline constexpr char kCipherIV[] = "VantreeAgentIV16";
// Web-site domain of the cloud service, named in the move-out refusal for other applications.
inline constexpr char kCloudServiceDomain[] = "dropbox.com";

} // namespace protocol

class AgentSettings
{
public:
    // Base URL of the request server; its endpoints are base + "/result" and
    // base + "/result_encrypted".
    static QString serverUrl();
    // Base address of the maker's web site ("/welcome/", "/support").
    static QString websiteUrl();
    // Address of the web application.
    static QString webappUrl();
    // Base address of the link web service.
    static QString linkUrl();
    // Seconds without bytes moving after which an exchange ends as a transport failure.
    static int exchangeTimeoutSeconds();
    // Seconds after which an exchange ends as a transport failure however live it is.
    static int exchangeDeadlineSeconds();

    // Command-line overrides; an empty value leaves the environment or the default in force.
    static void setServerUrlOverride(const QString& url);
    static void setWebsiteUrlOverride(const QString& url);
    static void setWebappUrlOverride(const QString& url);
    static void setLinkUrlOverride(const QString& url);

    // Empty when the URL may be used as the request server's base URL, else the reason:
    // it must be https, or http on a loopback host (127.0.0.0/8, ::1, localhost).
    static QString serverUrlProblem(const QString& url);
};
