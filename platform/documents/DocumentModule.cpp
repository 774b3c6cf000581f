#include "platform/documents/DocumentModule.h"

#include "BuildInfo.h"
#include "utils/Logging.h"

#include <QDir>
#include <QFileInfo>
#include <QLibrary>
#include <mutex>

namespace documents {

namespace {

// The module's file name; beside the executable in a build, and in the private library
// folder installed (/usr/bin/vantree finds /usr/lib/vantree/libvantree_documents.so).
constexpr char kModuleName[] = "libvantree_documents.so";

// The folder of the running executable, also when no QCoreApplication exists.
QString executableFolder()
{
    const QFileInfo executable(QStringLiteral("/proc/self/exe"));
    return QFileInfo(executable.canonicalFilePath()).absolutePath();
}

const DocumentFunctions* loadModule()
{
    const QDir folder(executableFolder());
    const QStringList candidates = {
        folder.filePath(QLatin1String(kModuleName)),
        folder.filePath(QStringLiteral("../" VANTREE_PRIVATE_LIBDIR "/") +
                        QLatin1String(kModuleName)),
    };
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
            // Kept for the process's life where leak checkers see it.
            static QLibrary* const loaded = library;
            Q_UNUSED(loaded);
            return functions;
        }
        errors.append(candidate + QStringLiteral(": wrong version"));
    }
    qCWarning(lcPlatform).noquote()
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
