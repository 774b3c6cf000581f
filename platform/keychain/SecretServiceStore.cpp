// The password store of desktop sessions: generic items of the Secret Service (libsecret),
// with the attributes "service" and "account".
//
// libsecret's *_sync calls can block for good (an unanswered prompt, a bus that never
// replies), so every call here is asynchronous, run on a main context of this module's own
// and bounded in time: on the deadline the call is cancelled and reported as a failure.
// The caller serialises the calls, so one thread at a time owns the context.
#include "platform/keychain/SecretServiceStore.h"

#include <QByteArray>
#include <algorithm>
#include <functional>
#include <gio/gio.h>
#include <libsecret/secret.h>
#include <memory>

namespace {

constexpr char kServiceName[] = "VantreeOSX";
constexpr guint kProbeTimeoutMs = 5000;
// After cancelling, how long to wait for the call to wind down before abandoning it.
constexpr guint kCancelGraceMs = 1000;

const SecretSchema* passwordSchema()
{
    static const SecretSchema schema = {"org.freedesktop.Secret.Generic",
                                        SECRET_SCHEMA_DONT_MATCH_NAME,
                                        {
                                            {"service", SECRET_SCHEMA_ATTRIBUTE_STRING},
                                            {"account", SECRET_SCHEMA_ATTRIBUTE_STRING},
                                            {nullptr, SECRET_SCHEMA_ATTRIBUTE_STRING},
                                        },
                                        0,
                                        nullptr,
                                        nullptr,
                                        nullptr,
                                        nullptr,
                                        nullptr,
                                        nullptr,
                                        nullptr};
    return &schema;
}

GMainContext* storeContext()
{
    static GMainContext* const context = g_main_context_new();
    return context;
}

// The completion of one asynchronous call. Shared between the waiting caller and the
// completion callback, so a call abandoned after its deadline can still complete safely.
struct Completion
{
    bool done = false;
    GAsyncResult* result = nullptr;

    ~Completion()
    {
        if (result)
            g_object_unref(result);
    }
};

void onCompleted(GObject*, GAsyncResult* result, gpointer data)
{
    auto* holder = static_cast<std::shared_ptr<Completion>*>(data);
    (*holder)->result = G_ASYNC_RESULT(g_object_ref(result));
    (*holder)->done = true;
    delete holder;
}

gboolean onDeadline(gpointer data)
{
    *static_cast<bool*>(data) = true;
    return G_SOURCE_REMOVE;
}

// Iterates the (pushed) context until the call completes or timeoutMs pass; answers
// whether it completed.
bool waitFor(const Completion& completion, guint timeoutMs)
{
    bool expired = false;
    GSource* deadline = g_timeout_source_new(timeoutMs);
    g_source_set_callback(deadline, onDeadline, &expired, nullptr);
    g_source_attach(deadline, storeContext());
    while (!completion.done && !expired)
        g_main_context_iteration(storeContext(), TRUE);
    g_source_destroy(deadline);
    g_source_unref(deadline);
    return completion.done;
}

using StartCall = std::function<void(GCancellable*, GAsyncReadyCallback, gpointer)>;
using FinishCall = std::function<void(GAsyncResult*)>;

// Starts the call on the module's context and hands its result to finish. Answers false,
// with a reason, when it did not complete in time (finish is then not called).
bool runBounded(const StartCall& start, const FinishCall& finish, guint timeoutMs, QString& error)
{
    g_main_context_push_thread_default(storeContext());
    GCancellable* cancellable = g_cancellable_new();
    auto completion = std::make_shared<Completion>();
    start(cancellable, onCompleted, new std::shared_ptr<Completion>(completion));
    bool completed = waitFor(*completion, timeoutMs);
    if (!completed) {
        g_cancellable_cancel(cancellable);
        waitFor(*completion, kCancelGraceMs);
        error = QStringLiteral("the Secret Service did not answer within %1 seconds")
                    .arg(qRound(double(timeoutMs) / 1000.0));
    } else {
        finish(completion->result);
    }
    g_object_unref(cancellable);
    g_main_context_pop_thread_default(storeContext());
    return completed;
}

// The wait in milliseconds as the GLib calls take it, at least one.
guint milliseconds(std::chrono::milliseconds wait)
{
    return guint(std::clamp<std::chrono::milliseconds::rep>(wait.count(), 1, G_MAXINT));
}

QString takeError(GError* error)
{
    const QString text =
        error ? QString::fromUtf8(error->message) : QStringLiteral("unknown error");
    if (error)
        g_error_free(error);
    return text;
}

class SecretServiceStore : public SecretStore
{
public:
    QString name() const override { return QStringLiteral("secret-service"); }

    QString description() const override
    {
        return QStringLiteral("password store: Secret Service (org.freedesktop.secrets)");
    }

    ls_Keychain::ReadResult read(const QString& account, std::chrono::milliseconds wait,
                                 QString& error) override
    {
        using Status = ls_Keychain::ReadResult::Status;
        if (!busAddressSet(error))
            return {Status::Failed, {}};
        const QByteArray accountBytes = account.toUtf8();
        ls_Keychain::ReadResult answer{Status::Failed, {}};
        const auto start = [&](GCancellable* cancellable, GAsyncReadyCallback callback,
                               gpointer data) {
            secret_password_lookup(passwordSchema(), cancellable, callback, data, "service",
                                   kServiceName, "account", accountBytes.constData(), nullptr);
        };
        const auto finish = [&](GAsyncResult* result) {
            GError* lookupError = nullptr;
            gchar* secret = secret_password_lookup_finish(result, &lookupError);
            if (lookupError) {
                error = takeError(lookupError);
            } else if (!secret) {
                answer.status = Status::NotFound;
            } else {
                answer = {Status::Found, QString::fromUtf8(secret)};
                secret_password_free(secret);
            }
        };
        runBounded(start, finish, milliseconds(wait), error);
        return answer;
    }

    ls_Keychain::WriteResult write(const QString& account, const QString& secret,
                                   std::chrono::milliseconds wait, QString& error) override
    {
        using Result = ls_Keychain::WriteResult;
        if (!busAddressSet(error))
            return Result::Failed;
        const QByteArray accountBytes = account.toUtf8();
        const QByteArray secretBytes = secret.toUtf8();
        const QByteArray label = QByteArray(kServiceName) + " (" + accountBytes + ')';
        bool stored = false;
        const auto start = [&](GCancellable* cancellable, GAsyncReadyCallback callback,
                               gpointer data) {
            secret_password_store(passwordSchema(), SECRET_COLLECTION_DEFAULT, label.constData(),
                                  secretBytes.constData(), cancellable, callback, data, "service",
                                  kServiceName, "account", accountBytes.constData(), nullptr);
        };
        const auto finish = [&](GAsyncResult* result) {
            GError* storeError = nullptr;
            stored = secret_password_store_finish(result, &storeError);
            if (!stored)
                error = takeError(storeError);
        };
        // A keyring whose prompt is answered after the wait may still store the secret.
        if (!runBounded(start, finish, milliseconds(wait), error))
            return Result::Unanswered;
        return stored ? Result::Stored : Result::Failed;
    }

private:
    // Without an address libsecret would try D-Bus autolaunch, which can block; refuse.
    static bool busAddressSet(QString& error)
    {
        if (!qEnvironmentVariableIsEmpty("DBUS_SESSION_BUS_ADDRESS"))
            return true;
        error = QStringLiteral("no session bus (DBUS_SESSION_BUS_ADDRESS is not set)");
        return false;
    }
};

} // namespace

std::unique_ptr<SecretStore> makeSecretServiceStore()
{
    return std::make_unique<SecretServiceStore>();
}

bool secretServiceAnswers()
{
    if (qEnvironmentVariableIsEmpty("DBUS_SESSION_BUS_ADDRESS"))
        return false;
    QString error;
    GDBusConnection* connection = nullptr;
    const auto startConnect = [](GCancellable* cancellable, GAsyncReadyCallback callback,
                                 gpointer data) {
        g_bus_get(G_BUS_TYPE_SESSION, cancellable, callback, data);
    };
    const auto finishConnect = [&](GAsyncResult* result) {
        connection = g_bus_get_finish(result, nullptr);
    };
    if (!runBounded(startConnect, finishConnect, kProbeTimeoutMs, error) || !connection)
        return false;
    // The shared connection would end the process when the bus goes away.
    g_dbus_connection_set_exit_on_close(connection, FALSE);

    bool answered = false;
    const auto startCall = [&](GCancellable* cancellable, GAsyncReadyCallback callback,
                               gpointer data) {
        g_dbus_connection_call(
            connection, "org.freedesktop.secrets", "/org/freedesktop/secrets",
            "org.freedesktop.DBus.Properties", "Get",
            g_variant_new("(ss)", "org.freedesktop.Secret.Service", "Collections"),
            G_VARIANT_TYPE("(v)"), G_DBUS_CALL_FLAGS_NONE, int(kProbeTimeoutMs), cancellable,
            callback, data);
    };
    const auto finishCall = [&](GAsyncResult* result) {
        GVariant* reply = g_dbus_connection_call_finish(connection, result, nullptr);
        answered = reply != nullptr;
        if (reply)
            g_variant_unref(reply);
    };
    runBounded(startCall, finishCall, kProbeTimeoutMs + kCancelGraceMs, error);
    g_object_unref(connection);
    return answered;
}
