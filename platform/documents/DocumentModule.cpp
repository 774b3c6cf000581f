#include "platform/documents/DocumentModule.h"

#include "utils/PrivateFiles.h"

#include <QFileInfo>
#include <QLibrary>
#include <QLoggingCategory>
#include <memory>
#include <mutex>

// This module's logging category.
namespace {
Q_LOGGING_CATEGORY(lcDocuments, "vantree.documents")
} // namespace

namespace documents {

namespace {

// The module's file name, found among the agent's private files.
constexpr char kModuleName[] = "libvantree_documents.so";

// The loaded module, held for the life of the process, where leak checkers see it. Its
// destruction at exit leaves the library loaded, as QLibrary does without unload().
std::unique_ptr<QLibrary> gLoadedModule;

const DocumentFunctions* loadModule()
{
    const QStringList candidates = paths::privateFileCandidates(QLatin1String(kModuleName));
    QStringList errors;
    for (const QString& candidate : candidates) {
        if (!QFileInfo::exists(candidate))
            continue;
        // Never unloaded: the table and the Qt objects it returns point into it.
        auto* library = new QLibrary(candidate);
        const auto entry =
            reinterpret_cast<DocumentFunctionsEntry>(library->resolve(kDocumentFunctionsSymbol));
        if (!entry) {
            errors.append(library->errorString());
            delete library;
            continue;
        }
        const DocumentFunctions* functions = entry();
        if (functions && functions->version == kDocumentFunctionsVersion) {
            gLoadedModule.reset(library);
            return functions;
        }
        errors.append(candidate + QStringLiteral(": wrong version"));
    }
    qCWarning(lcDocuments).noquote()
        << "Document module not loaded; no PDF or photo keyword data:"
        << (errors.isEmpty()
                ? QStringLiteral("not found at %1").arg(candidates.join(QStringLiteral(" or ")))
                : errors.join(QStringLiteral("; ")));
    return nullptr;
}

} // namespace

const DocumentFunctions* documentFunctions()
{
    static std::once_flag once;
    static const DocumentFunctions* functions = nullptr;
    std::call_once(once, [] { functions = loadModule(); });
    return functions;
}

} // namespace documents
