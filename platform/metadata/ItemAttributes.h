// The attributes of one file-system item, each read the first time a query or a caller asks
// for it and kept afterwards: names and types from the path and the directory entry, sizes
// and dates from one status call, and the costly ones (image headers, PDF facts, photo
// keywords, tags, mail subjects, text) from the extractors, only for items of fitting types.
// Not thread-safe: one thread at a time.
#pragma once

#include "platform/metadata/extractors/PdfDocument.h"
#include "platform/metadata/query/AttributeSource.h"
#include "utils/DirectoryReader.h"

#include <QByteArray>
#include <QString>
#include <QVariant>
#include <array>
#include <bitset>
#include <optional>
#include <string>
#include <string_view>
#include <sys/stat.h>

class ItemAttributes final : public mdq::AttributeSource
{
public:
    using Kind = dirs::EntryType;
    // The kind of an item with this st_mode.
    static Kind kindOfMode(mode_t mode);

    // The entry name of the folder (native path bytes), of the kind the directory listing
    // reported. Symbolic links are items of their own and are never followed. While the
    // folder's descriptor is given, status calls go through it rather than the whole path.
    void resetForEntry(std::string_view folder, std::string_view name, Kind kind,
                       int folderDescriptor = -1);
    // The item at a path that a caller names; symbolic links are followed. False when
    // nothing exists there.
    bool resetForPath(const QString& path);

    QString path() const;

    QVariant value(mdq::Attribute attribute) override;
    TextLookup utf8Text(mdq::Attribute attribute, std::string_view& text) override;

    // Ends the tie to the folder listing that produced the entry (its descriptor), and
    // forgets values too large to keep for every result (the text content); they are read
    // again if asked for.
    void detachFromListing();

private:
    void forgetValues(Kind kind, bool followLinks);
    QVariant compute(mdq::Attribute attribute);
    std::string_view name() const;
    QByteArray nativePath() const;
    bool isMailMessage() const;
    const QString& contentType();
    bool conformsTo(const char* type);
    const struct stat* status();
    const std::optional<extractors::PdfFacts>& pdfFacts();
    const std::optional<QByteArray>& textContent();
    void readPixelSize();

    std::string m_path;
    size_t m_nameOffset = 0;
    Kind m_kind = Kind::Other;
    bool m_followLinks = false;
    int m_folderDescriptor = -1;

    std::array<QVariant, mdq::kAttributeCount> m_values;
    std::bitset<mdq::kAttributeCount> m_computed;

    std::optional<QString> m_contentType;
    std::optional<struct stat> m_status;
    bool m_statusRead = false;
    std::optional<extractors::PdfFacts> m_pdfFacts;
    bool m_pdfRead = false;
    std::optional<QByteArray> m_textContent;
    bool m_textRead = false;
};
