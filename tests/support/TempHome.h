// A temporary home folder for one test: HOME and the XDG base folders point into it while
// the object lives, and are restored afterwards.
#pragma once

#include <QByteArray>
#include <QString>
#include <QTemporaryDir>
#include <map>

class TempHome
{
public:
    TempHome();
    ~TempHome();

    TempHome(const TempHome&) = delete;
    TempHome& operator=(const TempHome&) = delete;

    // The home folder (an absolute path without a trailing separator).
    QString path() const { return m_path; }
    // home + "/" + relative.
    QString file(const QString& relative) const;
    // Creates the folder (and its parents) below the home folder; answers its path.
    QString makeFolder(const QString& relative) const;
    // Writes the bytes to the file below the home folder, making its folders; answers its
    // path.
    QString writeFile(const QString& relative, const QByteArray& contents) const;

private:
    QTemporaryDir m_dir;
    QString m_path;
    std::map<QByteArray, QByteArray> m_saved;
};
