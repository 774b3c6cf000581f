// Running one request: the storage root of its session, the password gate, the handler of
// its type, and the result posted back through the request cycle.
#include "service/RequestOperation.h"

#include "service/RequestCycle.h"
#include "service/RequestEncryption.h"
#include "service/RequestLogText.h"
#include "service/ServiceLog.h"
#include "service/SessionFiles.h"
#include "service/vt_Searcher.h"
#include "storage/StorageRoots.h"
#include "utils/Clock.h"
#include "utils/Digest.h"
#include "utils/JsonFiles.h"

#include <openssl/crypto.h>

namespace {

using Handler = void (vt_Searcher::*)(QJsonObject&);

struct DispatchEntry
{
    const char* requestType;
    Handler handler;
};

// Exact, case-sensitive request types, in the order they are tried.
constexpr DispatchEntry kDispatchTable[] = {
    {"search", &vt_Searcher::handleSearchRequest},
    {"preview", &vt_Searcher::handlePreviewRequest},
    {"thumb", &vt_Searcher::handleThumbRequest},
    {"copy_to_dropbox", &vt_Searcher::handleCopyToDropboxRequest},
    {"move_from_dropbox", &vt_Searcher::handleMoveFromDropboxRequest},
    {"info", &vt_Searcher::handleItemInfoRequest},
};

Handler handlerFor(const QString& requestType)
{
    for (const DispatchEntry& entry : kDispatchTable) {
        if (requestType == QLatin1String(entry.requestType))
            return entry.handler;
    }
    return nullptr;
}

QString textMember(const QJsonObject& request, const char* key)
{
    return request.value(QLatin1String(key)).toString();
}

// Equal texts, compared in time that depends only on their lengths, so the answer to a
// forged proof tells nothing about how much of it was right.
bool constantTimeEquals(const QString& left, const QString& right)
{
    if (left.size() != right.size())
        return false;
    return CRYPTO_memcmp(left.constData(), right.constData(),
                         size_t(left.size()) * sizeof(QChar)) == 0;
}

} // namespace

void service::main(vt_Searcher& operation)
{
    const std::optional<QString> storageRoot = getStorage_path(operation);
    QJsonObject request = operation.theRequest();
    if (!storageRoot) {
        qCInfo(lcService, "no session found for %s", qUtf8Printable(requestTextForLog(request)));
        return;
    }
    request.insert(QLatin1String("vantree_folder"), *storageRoot);
    operation.setTheRequest(request);

    if (!passwordOK_OrRootInfo(operation)) {
        handleRequestIfWrongPassword(operation, *storageRoot);
        operation.setTheRequest(QJsonObject());
        return;
    }

    const QString requestType = textMember(request, "request_type");
    if (const Handler handler = handlerFor(requestType))
        (operation.*handler)(request);
    else
        qCInfo(lcService, "unknown request type found, %s", qUtf8Printable(requestType));

    request.insert(QLatin1String("search_date"), jsonfiles::JSONDate(Clock::currentDateTime()));
    operation.setTheRequest(request);
    postResultAndGetMoreRequests(request, *storageRoot, operation.outRawData());
    operation.setTheRequest(QJsonObject());
}

std::optional<QString> service::getStorage_path(const vt_Searcher& operation)
{
    return getStorage_path(textMember(operation.theRequest(), "os_session"));
}

std::optional<QString> service::getStorage_path(const QString& sessionName)
{
    if (sessionName.isEmpty())
        return std::nullopt;
    for (const QString& root : storage::storageFoldersDropBoxGDriveEtc()) {
        const std::optional<SessionTable> sessions = get_sessions(root, false);
        if (sessions && sessions->contains(sessionName))
            return root;
    }
    qCInfo(lcService, "Can't find a storage path...");
    return std::nullopt;
}

bool service::passwordOK_OrRootInfo(const vt_Searcher& operation)
{
    const QJsonObject request = operation.theRequest();
    const QString requestType = textMember(request, "request_type");

    // The computer list, which also tells the web application whether a password is set.
    if (requestType == QLatin1String("search") &&
        request.value(QLatin1String("search_dir")) == QLatin1String("root_folders"))
        return true;
    // The computer's own icon thumbnail.
    const QString path = textMember(request, "path");
    if (requestType == QLatin1String("thumb") && path.startsWith(QLatin1String(".0.")) &&
        path.endsWith(QLatin1String(".png")) && path.size() <= 14)
        return true;
    if (request.value(QLatin1String("request_decrypted_ok")).toBool())
        return true;
    const QString proof = textMember(request, "pword_hash");
    return !proof.isEmpty() && pword_hashOK(proof);
}

bool service::pword_hashOK(const QString& proof)
{
    const std::optional<QString> key = encryptionKey();
    if (!key)
        return false;
    return constantTimeEquals(proof, digest::sha256Hex(*key));
}

void service::handleRequestIfWrongPassword(vt_Searcher& operation, const QString& storageRoot)
{
    QJsonObject request = operation.theRequest();
    const QString requestType = textMember(request, "request_type");
    if (requestType != QLatin1String("search") && requestType != QLatin1String("encrypted"))
        return;
    request.insert(QLatin1String("auth_error"), QStringLiteral("auth_pword_failed"));
    operation.setTheRequest(request);
    postResultAndGetMoreRequests(request, storageRoot, operation.outRawData());
}
