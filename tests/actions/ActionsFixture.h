// A temporary home with a Dropbox folder and its storage root, the clock set to a day in
// March 2014, for the file action tests.
#pragma once

#include "service/vt_Searcher.h"
#include "tests/support/TempHome.h"
#include "utils/Clock.h"

#include <QDateTime>
#include <QDir>
#include <QFile>
#include <QJsonObject>
#include <QJsonValue>
#include <gtest/gtest.h>

// Runs a request of the type through the handler of a fresh request operation, as the
// dispatch does, and answers the request with its result keys.
inline QJsonObject handledRequest(void (vt_Searcher::*handler)(QJsonObject&), const char* type,
                                  const QString& source, const QString& storageRoot,
                                  const QString& destinationFolder = {})
{
    QJsonObject request{{"request_type", type}, {"path", source}, {"vantree_folder", storageRoot}};
    if (!destinationFolder.isEmpty())
        request.insert("dest_path", destinationFolder);
    vt_Searcher operation;
    operation.setTheRequest(request);
    (operation.*handler)(request);
    return request;
}

class ActionsFixture : public ::testing::Test
{
protected:
    void SetUp() override
    {
        const double march2014 =
            double(QDateTime(QDate(2014, 3, 15), QTime(12, 0)).toMSecsSinceEpoch()) / 1000.0;
        Clock::setOverride([march2014] { return march2014; });
        dropbox = home.makeFolder(QStringLiteral("Dropbox"));
        storageRoot = home.makeFolder(QStringLiteral("Dropbox/Apps/vantree"));
        home.writeFile(QStringLiteral(".dropbox/info.json"),
                       QStringLiteral(R"({"personal": {"path": "%1"}})").arg(dropbox).toUtf8());
    }

    void TearDown() override { Clock::setOverride({}); }

    // Every entry of the folder below the home folder, hidden ones included, sorted.
    QStringList entries(const QString& relative) const
    {
        return QDir(home.file(relative))
            .entryList(QDir::AllEntries | QDir::Hidden | QDir::System | QDir::NoDotAndDotDot,
                       QDir::Name);
    }

    QByteArray contents(const QString& relative) const
    {
        QFile file(home.file(relative));
        return file.open(QIODevice::ReadOnly) ? file.readAll() : QByteArray("<unreadable>");
    }

    static QString text(const QJsonObject& result, const char* key)
    {
        return result.value(QLatin1String(key)).toString();
    }

    TempHome home;
    QString dropbox;
    QString storageRoot;
};
