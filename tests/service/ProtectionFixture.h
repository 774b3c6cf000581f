// A temporary home with a file password store, and the key string and proof a web
// application would compute for this computer.
#pragma once

#include "platform/keychain/ls_Keychain.h"
#include "storage/vt_FileUtils.h"
#include "tests/support/FileStoreHome.h"

#include <QCryptographicHash>
#include <QString>
#include <gtest/gtest.h>

class ProtectionTest : public ::testing::Test
{
protected:
    void setPassword(const QString& password)
    {
        ASSERT_TRUE(ls_Keychain::setString(password, vt_FileUtils::keyForComputerPassword()));
    }
    // A password store that cannot be read.
    void breakStore() { home.writeFile(".config/vantree/secrets.json", "not json"); }

    static QString keyString(const QString& password)
    {
        return vt_FileUtils::getComputerUUID() + QStringLiteral("~#~") + password;
    }
    static QString proof(const QString& password)
    {
        return QString::fromLatin1(
            QCryptographicHash::hash(keyString(password).toUtf8(), QCryptographicHash::Sha256)
                .toHex());
    }

    FileStoreHome home;
};
