#include "service/vt_Searcher.h"
#include "tests/service/ProtectionFixture.h"

namespace {

class PasswordGate : public ProtectionTest
{
protected:
    static bool allowed(const QJsonObject& request)
    {
        vt_Searcher operation;
        operation.setTheRequest(request);
        return operation.passwordOK_OrRootInfo();
    }
};

TEST_F(PasswordGate, AdmitsExactlyTheRequestsThatNeedNoProofOrProveThePassword)
{
    setPassword(QStringLiteral("pw"));
    const QString right = proof(QStringLiteral("pw"));
    const struct
    {
        const char* name;
        QJsonObject request;
        bool allowed;
    } cases[] = {
        {"computer list without proof",
         {{"request_type", "search"}, {"search_dir", "root_folders"}},
         true},
        {"other type asking for the computer list",
         {{"request_type", "copy_to_dropbox"}, {"search_dir", "root_folders"}},
         false},
        {"plain search without proof", {{"request_type", "search"}, {"search_dir", "/"}}, false},
        {"own icon thumbnail", {{"request_type", "thumb"}, {"path", ".0.64.64.png"}}, true},
        {"own icon name of 15 characters",
         {{"request_type", "thumb"}, {"path", ".0.1024.102.png"}},
         false},
        {"own icon at 14 characters",
         {{"request_type", "thumb"}, {"path", ".0.1024.10.png"}},
         true},
        {"own icon too large", {{"request_type", "thumb"}, {"path", ".0.1024.1024.png"}}, false},
        {"own icon in upper case", {{"request_type", "thumb"}, {"path", ".0.64.64.PNG"}}, false},
        {"icon name on a preview", {{"request_type", "preview"}, {"path", ".0.64.64.png"}}, false},
        {"marked as decrypted", {{"request_type", "search"}, {"request_decrypted_ok", true}}, true},
        {"marked as decrypted by a number",
         {{"request_type", "search"}, {"request_decrypted_ok", 1}},
         false},
        {"right proof", {{"request_type", "info"}, {"pword_hash", right}}, true},
        {"right proof in upper case",
         {{"request_type", "search"}, {"pword_hash", right.toUpper()}},
         false},
        {"right proof cut short",
         {{"request_type", "search"}, {"pword_hash", right.left(63)}},
         false},
        {"right proof with more after it",
         {{"request_type", "search"}, {"pword_hash", QString(right + QLatin1Char('0'))}},
         false},
        {"last digit wrong",
         {{"request_type", "search"},
          {"pword_hash", QString(right.left(63) + (right.endsWith('0') ? "1" : "0"))}},
         false},
        {"proof of the empty password",
         {{"request_type", "search"}, {"pword_hash", proof("")}},
         false},
        {"empty proof", {{"request_type", "search"}, {"pword_hash", ""}}, false},
        {"proof that is not a text", {{"request_type", "search"}, {"pword_hash", 7}}, false},
    };
    for (const auto& c : cases) {
        SCOPED_TRACE(c.name);
        EXPECT_EQ(allowed(c.request), c.allowed);
    }
}

TEST_F(PasswordGate, WithoutAPasswordTheProofIsStillNeeded)
{
    for (const bool storedEmpty : {false, true}) {
        SCOPED_TRACE(storedEmpty ? "empty password stored" : "no item");
        if (storedEmpty)
            setPassword(QString());
        EXPECT_TRUE(allowed({{"request_type", "search"}, {"pword_hash", proof(QString())}}));
        EXPECT_FALSE(allowed({{"request_type", "search"}}));
        EXPECT_FALSE(allowed({{"request_type", "search"}, {"pword_hash", proof("pw")}}));
    }
}

TEST_F(PasswordGate, ANewPasswordTakesEffectAtOnce)
{
    setPassword(QStringLiteral("old"));
    const QJsonObject request{{"request_type", "search"}, {"pword_hash", proof("old")}};
    EXPECT_TRUE(allowed(request));
    setPassword(QStringLiteral("new"));
    EXPECT_FALSE(allowed(request));
}

TEST_F(PasswordGate, AnUnreadableStoreRejectsEveryProof)
{
    breakStore();
    EXPECT_FALSE(allowed({{"request_type", "search"}, {"pword_hash", proof(QString())}}));
    EXPECT_TRUE(allowed({{"request_type", "search"}, {"search_dir", "root_folders"}}));
    EXPECT_TRUE(allowed({{"request_type", "thumb"}, {"path", ".0.64.64.png"}}));
}

} // namespace
