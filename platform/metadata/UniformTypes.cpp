#include "platform/metadata/UniformTypes.h"

#include "platform/workspace/Workspace.h"
#include "utils/PathRules.h"

#include <QHash>

namespace uti {

namespace {

// One row per type: its identifier, the types it directly conforms to, its MIME type and
// the file extensions that carry it (lower case; space-separated lists).
struct TypeRow
{
    const char* identifier;
    const char* parents;
    const char* mimeType;
    const char* extensions;
};

constexpr TypeRow kTypes[] = {
    // Roots and abstract kinds.
    {"public.item", "", "", ""},
    {"public.content", "", "", ""},
    {"public.data", "public.item", "application/octet-stream", ""},
    {"public.composite-content", "public.content", "", ""},
    {"public.directory", "public.item", "inode/directory", ""},
    {"public.folder", "public.directory", "inode/directory", ""},
    {"public.symlink", "public.item", "inode/symlink", ""},
    {"public.executable", "public.item", "", ""},
    {"com.apple.package", "public.directory", "inode/directory", ""},
    {"com.apple.bundle", "public.directory", "inode/directory", ""},
    {"com.apple.application", "public.executable", "", ""},
    {"com.apple.application-bundle", "com.apple.application com.apple.bundle com.apple.package",
     "inode/directory", ""},

    // Text and source code.
    {"public.text", "public.data public.content", "text/plain", ""},
    {"public.plain-text", "public.text", "text/plain", "txt text"},
    {"com.apple.log", "public.plain-text", "text/x-log", "log"},
    {"net.daringfireball.markdown", "public.plain-text", "text/markdown", "md markdown"},
    {"public.rtf", "public.text", "text/rtf", "rtf"},
    {"public.html", "public.text", "text/html", "html htm xhtml"},
    {"public.xml", "public.text", "application/xml", "xml"},
    {"public.json", "public.text", "application/json", "json"},
    {"public.yaml", "public.text", "application/x-yaml", "yaml yml"},
    {"public.css", "public.text", "text/css", "css"},
    {"public.comma-separated-values-text", "public.text", "text/csv", "csv"},
    {"public.tab-separated-values-text", "public.text", "text/tab-separated-values", "tsv"},
    {"public.source-code", "public.plain-text", "text/plain", ""},
    {"public.c-source", "public.source-code", "text/x-csrc", "c"},
    {"public.c-header", "public.source-code", "text/x-chdr", "h"},
    {"public.c-plus-plus-source", "public.source-code", "text/x-c++src", "cpp cc cxx c++"},
    {"public.c-plus-plus-header", "public.source-code", "text/x-c++hdr", "hpp hh hxx"},
    {"public.objective-c-source", "public.source-code", "text/x-objcsrc", "m"},
    {"public.objective-c-plus-plus-source", "public.source-code", "text/x-objc++src", "mm"},
    {"public.swift-source", "public.source-code", "text/x-swift", "swift"},
    {"com.sun.java-source", "public.source-code", "text/x-java", "java"},
    {"com.netscape.javascript-source", "public.source-code", "text/javascript", "js mjs"},
    {"public.script", "public.source-code", "text/plain", ""},
    {"public.shell-script", "public.script", "application/x-shellscript", "sh bash zsh"},
    {"public.python-script", "public.script", "text/x-python", "py"},
    {"public.perl-script", "public.script", "text/x-perl", "pl pm"},
    {"public.ruby-script", "public.script", "application/x-ruby", "rb"},
    {"public.php-script", "public.script", "application/x-php", "php"},

    // Documents.
    {"com.adobe.pdf", "public.data public.composite-content", "application/pdf", "pdf"},
    {"com.adobe.postscript", "public.data public.composite-content", "application/postscript",
     "ps eps"},
    {"com.microsoft.word.doc", "public.data public.composite-content", "application/msword", "doc"},
    {"com.microsoft.excel.xls", "public.data public.composite-content", "application/vnd.ms-excel",
     "xls"},
    {"com.microsoft.powerpoint.ppt", "public.data public.composite-content",
     "application/vnd.ms-powerpoint", "ppt"},
    {"org.openxmlformats.openxml", "public.zip-archive", "", ""},
    {"org.openxmlformats.wordprocessingml.document",
     "org.openxmlformats.openxml public.composite-content",
     "application/vnd.openxmlformats-officedocument.wordprocessingml.document", "docx"},
    {"org.openxmlformats.spreadsheetml.sheet",
     "org.openxmlformats.openxml public.composite-content",
     "application/vnd.openxmlformats-officedocument.spreadsheetml.sheet", "xlsx"},
    {"org.openxmlformats.presentationml.presentation",
     "org.openxmlformats.openxml public.composite-content",
     "application/vnd.openxmlformats-officedocument.presentationml.presentation", "pptx"},
    {"org.oasis-open.opendocument.text", "public.zip-archive public.composite-content",
     "application/vnd.oasis.opendocument.text", "odt"},
    {"org.oasis-open.opendocument.spreadsheet", "public.zip-archive public.composite-content",
     "application/vnd.oasis.opendocument.spreadsheet", "ods"},
    {"org.oasis-open.opendocument.presentation", "public.zip-archive public.composite-content",
     "application/vnd.oasis.opendocument.presentation", "odp"},

    // Mail.
    {"public.message", "public.data public.content", "", ""},
    {"public.email-message", "public.message", "message/rfc822", ""},
    {"com.apple.mail.eml", "public.email-message", "message/rfc822", "eml"},
    {"com.apple.mail.emlx", "public.email-message", "message/rfc822", "emlx"},

    // Images.
    {"public.image", "public.data public.content", "", ""},
    {"public.jpeg", "public.image", "image/jpeg", "jpg jpeg jpe"},
    {"public.png", "public.image", "image/png", "png"},
    {"com.compuserve.gif", "public.image", "image/gif", "gif"},
    {"com.microsoft.bmp", "public.image", "image/bmp", "bmp"},
    {"public.tiff", "public.image", "image/tiff", "tif tiff"},
    {"org.webmproject.webp", "public.image", "image/webp", "webp"},
    {"public.heic", "public.image", "image/heic", "heic"},
    {"public.heif", "public.image", "image/heif", "heif"},
    {"com.microsoft.ico", "public.image", "image/vnd.microsoft.icon", "ico"},
    {"public.svg-image", "public.image", "image/svg+xml", "svg"},
    {"com.adobe.photoshop-image", "public.image", "image/vnd.adobe.photoshop", "psd"},
    {"public.camera-raw-image", "public.image", "", ""},
    {"com.adobe.raw-image", "public.camera-raw-image", "image/x-adobe-dng", "dng"},
    {"com.canon.cr2-raw-image", "public.camera-raw-image", "image/x-canon-cr2", "cr2"},
    {"com.nikon.raw-image", "public.camera-raw-image", "image/x-nikon-nef", "nef"},
    {"com.sony.arw-raw-image", "public.camera-raw-image", "image/x-sony-arw", "arw"},

    // Audio and movies.
    {"public.audiovisual-content", "public.data public.content", "", ""},
    {"public.audio", "public.audiovisual-content", "", ""},
    {"public.mp3", "public.audio", "audio/mpeg", "mp3"},
    {"public.mpeg-4-audio", "public.mpeg-4 public.audio", "audio/mp4", "m4a"},
    {"public.aac-audio", "public.audio", "audio/aac", "aac"},
    {"com.microsoft.waveform-audio", "public.audio", "audio/x-wav", "wav"},
    {"public.aiff-audio", "public.audio", "audio/x-aiff", "aif aiff"},
    {"org.xiph.flac", "public.audio", "audio/flac", "flac"},
    {"org.xiph.ogg-vorbis", "public.audio", "audio/ogg", "ogg oga"},
    {"public.movie", "public.audiovisual-content", "", ""},
    {"public.mpeg-4", "public.movie", "video/mp4", "mp4"},
    {"com.apple.m4v-video", "public.movie", "video/x-m4v", "m4v"},
    {"com.apple.quicktime-movie", "public.movie", "video/quicktime", "mov qt"},
    {"public.avi", "public.movie", "video/x-msvideo", "avi"},
    {"public.mpeg", "public.movie", "video/mpeg", "mpg mpeg"},
    {"org.matroska.mkv", "public.movie", "video/x-matroska", "mkv"},
    {"org.webmproject.webm", "public.movie", "video/webm", "webm"},

    // Archives and disk images.
    {"public.archive", "public.data", "", ""},
    {"public.zip-archive", "public.archive", "application/zip", "zip"},
    {"public.tar-archive", "public.archive", "application/x-tar", "tar"},
    {"org.gnu.gnu-zip-archive", "public.archive", "application/gzip", "gz tgz"},
    {"public.bzip2-archive", "public.archive", "application/x-bzip2", "bz2"},
    {"org.tukaani.xz-archive", "public.archive", "application/x-xz", "xz"},
    {"org.7-zip.7-zip-archive", "public.archive", "application/x-7z-compressed", "7z"},
    {"com.rarlab.rar-archive", "public.archive", "application/vnd.rar", "rar"},
    {"public.disk-image", "public.data", "", ""},
    {"com.apple.disk-image", "public.disk-image", "application/x-apple-diskimage", "dmg"},
    {"public.iso-image", "public.disk-image", "application/x-iso9660-image", "iso"},
};

// The table's rows by identifier and by extension, built once.
struct TypeIndex
{
    QHash<QString, const TypeRow*> byIdentifier;
    QHash<QString, QString> byExtension;
    QHash<QString, QStringList> parents;
    // Each type's conformance tree, worked out once from the parents.
    QHash<QString, QStringList> trees;

    TypeIndex()
    {
        for (const TypeRow& row : kTypes) {
            const QString identifier = QString::fromLatin1(row.identifier);
            byIdentifier.insert(identifier, &row);
            parents.insert(
                identifier,
                QString::fromLatin1(row.parents).split(QLatin1Char(' '), Qt::SkipEmptyParts));
            const QStringList extensions =
                QString::fromLatin1(row.extensions).split(QLatin1Char(' '), Qt::SkipEmptyParts);
            for (const QString& extension : extensions)
                byExtension.insert(extension, identifier);
        }
        for (auto it = parents.cbegin(); it != parents.cend(); ++it)
            trees.insert(it.key(), treeFromParents(it.key()));
    }

    QStringList treeFromParents(const QString& type) const
    {
        QStringList tree{type};
        // Breadth first, so nearer types come before farther ones.
        for (qsizetype next = 0; next < tree.size(); ++next) {
            for (const QString& parent : parents.value(tree.at(next))) {
                if (!tree.contains(parent))
                    tree.append(parent);
            }
        }
        return tree;
    }
};

const TypeIndex& typeIndex()
{
    static const TypeIndex index;
    return index;
}

} // namespace

QString typeForExtension(const QString& extension)
{
    return typeIndex().byExtension.value(extension.toLower(), QStringLiteral("public.data"));
}

QString typeForPath(const QString& path, bool isDirectory)
{
    if (!isDirectory)
        return typeForExtension(paths::pathExtension(path));
    if (!workspace::isPackagePath(path))
        return QStringLiteral("public.folder");
    if (paths::pathExtension(path).compare(QLatin1String("app"), Qt::CaseInsensitive) == 0)
        return QStringLiteral("com.apple.application-bundle");
    return QStringLiteral("com.apple.package");
}

QStringList conformanceTree(const QString& type)
{
    const auto known = typeIndex().trees.constFind(type);
    if (known != typeIndex().trees.cend())
        return *known;
    return {type, QStringLiteral("public.item")};
}

bool conformsTo(const QString& type, const QString& other)
{
    return conformanceTree(type).contains(other);
}

QString mimeTypeForType(const QString& type)
{
    const TypeIndex& index = typeIndex();
    for (const QString& candidate : conformanceTree(type)) {
        const TypeRow* row = index.byIdentifier.value(candidate);
        if (row && *row->mimeType)
            return QString::fromLatin1(row->mimeType);
    }
    return QStringLiteral("application/octet-stream");
}

} // namespace uti
