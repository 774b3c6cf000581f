#include "platform/metadata/ItemAttributes.h"

#include "platform/metadata/UniformTypes.h"
#include "platform/metadata/extractors/ImageSize.h"
#include "platform/metadata/extractors/MailSubject.h"
#include "platform/metadata/extractors/PhotoKeywords.h"
#include "platform/metadata/extractors/SystemFiles.h"
#include "platform/metadata/extractors/TextContent.h"
#include "platform/metadata/extractors/UserTags.h"
#include "utils/NativePaths.h"

#include <QDateTime>
#include <fcntl.h>

using mdq::Attribute;

namespace {

constexpr char kSystemFileValue[] = "MDSystemFile";

bool endsWithIgnoringCase(std::string_view text, std::string_view suffix)
{
    if (text.size() < suffix.size())
        return false;
    const std::string_view tail = text.substr(text.size() - suffix.size());
    for (size_t i = 0; i < suffix.size(); ++i) {
        char c = tail[i];
        if (c >= 'A' && c <= 'Z')
            c = char(c - 'A' + 'a');
        if (c != suffix[i])
            return false;
    }
    return true;
}

int index(Attribute attribute)
{
    return static_cast<int>(attribute);
}

} // namespace

ItemAttributes::Kind ItemAttributes::kindOfMode(mode_t mode)
{
    return dirs::typeOfMode(mode);
}

void ItemAttributes::resetForEntry(std::string_view folder, std::string_view name, Kind kind,
                                   int folderDescriptor)
{
    m_path.assign(folder);
    if (m_path.empty() || m_path.back() != '/')
        m_path.push_back('/');
    m_nameOffset = m_path.size();
    m_path.append(name);
    forgetValues(kind, false);
    m_folderDescriptor = folderDescriptor;
}

bool ItemAttributes::resetForPath(const QString& path)
{
    QByteArray native = paths::toNative(path).value_or(QByteArray());
    while (native.size() > 1 && native.endsWith('/'))
        native.chop(1);
    struct stat found = {};
    if (native.isEmpty() || ::stat(native.constData(), &found) != 0)
        return false;
    m_path.assign(native.constData(), size_t(native.size()));
    // The root's name is "/" itself.
    m_nameOffset = native == "/" ? 0 : size_t(native.lastIndexOf('/') + 1);
    forgetValues(kindOfMode(found.st_mode), true);
    m_status = found;
    m_statusRead = true;
    return true;
}

void ItemAttributes::forgetValues(Kind kind, bool followLinks)
{
    m_kind = kind;
    m_followLinks = followLinks;
    m_folderDescriptor = -1;
    for (size_t i = 0; i < size_t(mdq::kAttributeCount); ++i) {
        if (m_computed.test(i))
            m_values[i] = QVariant();
    }
    m_computed.reset();
    m_contentType.reset();
    m_status.reset();
    m_statusRead = false;
    m_pdfFacts.reset();
    m_pdfRead = false;
    m_textContent.reset();
    m_textRead = false;
}

QString ItemAttributes::path() const
{
    return paths::fromNative(m_path);
}

std::string_view ItemAttributes::name() const
{
    return std::string_view(m_path).substr(m_nameOffset);
}

QByteArray ItemAttributes::nativePath() const
{
    return QByteArray(m_path.data(), qsizetype(m_path.size()));
}

bool ItemAttributes::isMailMessage() const
{
    return m_kind == Kind::File &&
           (endsWithIgnoringCase(name(), ".eml") || endsWithIgnoringCase(name(), ".emlx"));
}

const QString& ItemAttributes::contentType()
{
    if (!m_contentType) {
        switch (m_kind) {
        case Kind::File: {
            const std::string_view entry = name();
            const size_t dot = entry.rfind('.');
            m_contentType = uti::typeForExtension(
                dot == std::string_view::npos || dot == 0
                    ? QString()
                    : QString::fromUtf8(entry.data() + dot + 1, qsizetype(entry.size() - dot - 1)));
            break;
        }
        case Kind::Directory:
            m_contentType = uti::typeForPath(path(), true);
            break;
        case Kind::Symlink:
            m_contentType = QStringLiteral("public.symlink");
            break;
        case Kind::Other:
            m_contentType = QStringLiteral("public.item");
            break;
        }
    }
    return *m_contentType;
}

bool ItemAttributes::conformsTo(const char* type)
{
    return m_kind == Kind::File && uti::conformsTo(contentType(), QLatin1String(type));
}

const struct stat* ItemAttributes::status()
{
    if (!m_statusRead) {
        m_statusRead = true;
        struct stat found = {};
        int result = 0;
        if (m_folderDescriptor >= 0)
            result = ::fstatat(m_folderDescriptor, m_path.c_str() + m_nameOffset, &found,
                               AT_SYMLINK_NOFOLLOW);
        else if (m_followLinks)
            result = ::stat(m_path.c_str(), &found);
        else
            result = ::lstat(m_path.c_str(), &found);
        if (result == 0)
            m_status = found;
    }
    return m_status ? &*m_status : nullptr;
}

const std::optional<extractors::PdfFacts>& ItemAttributes::pdfFacts()
{
    if (!m_pdfRead) {
        m_pdfRead = true;
        if (conformsTo("com.adobe.pdf"))
            m_pdfFacts = extractors::readPdfFacts(nativePath());
    }
    return m_pdfFacts;
}

const std::optional<QByteArray>& ItemAttributes::textContent()
{
    if (!m_textRead) {
        m_textRead = true;
        if (conformsTo("public.text"))
            m_textContent = extractors::plainTextContent(nativePath(), m_followLinks);
        else if (conformsTo("com.adobe.pdf"))
            m_textContent = extractors::readPdfText(nativePath(), extractors::kTextContentLimit);
    }
    return m_textContent;
}

void ItemAttributes::readPixelSize()
{
    m_computed.set(size_t(index(Attribute::PixelWidth)));
    m_computed.set(size_t(index(Attribute::PixelHeight)));
    if (!conformsTo("public.image"))
        return;
    if (const std::optional<QSize> size =
            extractors::imagePixelSize(nativePath())) {
        m_values[size_t(index(Attribute::PixelWidth))] = double(size->width());
        m_values[size_t(index(Attribute::PixelHeight))] = double(size->height());
    }
}

QVariant ItemAttributes::value(Attribute attribute)
{
    const auto slot = size_t(index(attribute));
    if (attribute == Attribute::TextContent) {
        // Kept as UTF-8 only: the evaluator reads it through utf8Text.
        const std::optional<QByteArray>& text = textContent();
        return text ? QVariant(QString::fromUtf8(*text)) : QVariant();
    }
    if (!m_computed.test(slot)) {
        if (attribute == Attribute::PixelWidth || attribute == Attribute::PixelHeight) {
            readPixelSize();
        } else {
            m_values[slot] = compute(attribute);
            m_computed.set(slot);
        }
    }
    return m_values[slot];
}

QVariant ItemAttributes::compute(Attribute attribute)
{
    switch (attribute) {
    case Attribute::Path:
        return path();
    case Attribute::FSName:
        return QString::fromUtf8(name().data(), qsizetype(name().size()));
    case Attribute::DisplayName:
        if (isMailMessage()) {
            const std::optional<QString> subject =
                extractors::mailSubject(nativePath(), m_followLinks);
            if (subject && !subject->isEmpty())
                return *subject;
        }
        return value(Attribute::FSName);
    case Attribute::FSSize:
        if (m_kind == Kind::File && status())
            return qint64(status()->st_size);
        return {};
    case Attribute::ContentModificationDate:
        // In UTC: a local time would consult the time zone on every conversion.
        if (const struct stat* found = status())
            return QDateTime::fromMSecsSinceEpoch(
                qint64(found->st_mtim.tv_sec) * 1000 + found->st_mtim.tv_nsec / 1000000, Qt::UTC);
        return {};
    case Attribute::ContentType:
        return contentType();
    case Attribute::ContentTypeTree:
        return uti::conformanceTree(contentType());
    case Attribute::PageWidth:
    case Attribute::PageHeight:
        if (const std::optional<extractors::PdfFacts>& facts = pdfFacts();
            facts && facts->pageCount > 0) {
            return attribute == Attribute::PageWidth ? facts->firstPageSize.width()
                                                     : facts->firstPageSize.height();
        }
        return {};
    case Attribute::NumberOfPages:
        if (const std::optional<extractors::PdfFacts>& facts = pdfFacts())
            return facts->pageCount;
        return {};
    case Attribute::Keywords: {
        QStringList keywords;
        if (const std::optional<extractors::PdfFacts>& facts = pdfFacts())
            keywords = facts->keywords;
        else if (conformsTo("public.image"))
            keywords = extractors::photoKeywords(nativePath());
        return keywords.isEmpty() ? QVariant() : QVariant(keywords);
    }
    case Attribute::OMUserTags: {
        const QStringList tags =
            m_folderDescriptor >= 0 && !m_followLinks
                ? extractors::userTagsAt(m_folderDescriptor, m_path.c_str() + m_nameOffset,
                                         m_path.c_str())
                : extractors::userTags(nativePath(), m_followLinks);
        return tags.isEmpty() ? QVariant() : QVariant(tags);
    }
    case Attribute::SupportFileType:
        if (extractors::isSystemPath(m_path))
            return QString::fromLatin1(kSystemFileValue);
        return {};
    case Attribute::PixelWidth:
    case Attribute::PixelHeight:
    case Attribute::TextContent:
        break;
    }
    return {};
}

ItemAttributes::TextLookup ItemAttributes::utf8Text(Attribute attribute, std::string_view& text)
{
    switch (attribute) {
    case Attribute::Path:
        text = m_path;
        return TextLookup::Found;
    case Attribute::FSName:
        text = name();
        return TextLookup::Found;
    case Attribute::DisplayName:
        if (isMailMessage())
            return TextLookup::NotHeldAsText;
        text = name();
        return TextLookup::Found;
    case Attribute::SupportFileType:
        if (!extractors::isSystemPath(m_path))
            return TextLookup::Missing;
        text = kSystemFileValue;
        return TextLookup::Found;
    case Attribute::TextContent:
        if (const std::optional<QByteArray>& content = textContent()) {
            text = std::string_view(content->constData(), size_t(content->size()));
            return TextLookup::Found;
        }
        return TextLookup::Missing;
    default:
        return TextLookup::NotHeldAsText;
    }
}

void ItemAttributes::detachFromListing()
{
    m_folderDescriptor = -1;
    m_textContent.reset();
    m_textRead = false;
}
