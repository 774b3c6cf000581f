// Encodings and JSON files: the payload envelope, the two written forms of JSON, JSON files
// and the JSON date.
#include "utils/JsonFiles.h"

#include "utils/Base64.h"
#include "utils/Logging.h"
#include "utils/OutsideFiles.h"

#include <QJsonArray>
#include <QJsonDocument>
#include <QSaveFile>
#include <cmath>
#include <zlib.h>

namespace {

// The JSON files the agent reads are a few hundred bytes; one far larger is not read.
constexpr qint64 kMaxJsonFileBytes = 1024 * 1024;

// The document of a JSON container; nothing for a scalar, null or undefined value, which
// cannot stand at the top of a JSON text.
std::optional<QJsonDocument> documentOf(const QJsonValue& value)
{
    if (value.isObject())
        return QJsonDocument(value.toObject());
    if (value.isArray())
        return QJsonDocument(value.toArray());
    return std::nullopt;
}

// One finished zlib stream (RFC 1950) at the default level, window and memory level.
std::optional<QByteArray> zlibCompress(const QByteArray& input)
{
    z_stream stream{};
    if (deflateInit2(&stream, Z_DEFAULT_COMPRESSION, Z_DEFLATED, 15, 8, Z_DEFAULT_STRATEGY) != Z_OK)
        return std::nullopt;
    QByteArray output(qsizetype(deflateBound(&stream, uLong(input.size()))), Qt::Uninitialized);
    stream.next_in = reinterpret_cast<Bytef*>(const_cast<char*>(input.constData()));
    stream.avail_in = uInt(input.size());
    stream.next_out = reinterpret_cast<Bytef*>(output.data());
    stream.avail_out = uInt(output.size());
    const int status = deflate(&stream, Z_FINISH);
    const qsizetype written = qsizetype(stream.total_out);
    deflateEnd(&stream);
    if (status != Z_STREAM_END)
        return std::nullopt;
    output.truncate(written);
    return output;
}

} // namespace

std::optional<QString> jsonfiles::base64URLSafeZlibJSON(const QJsonValue& value)
{
    const auto document = documentOf(value);
    if (!document)
        return std::nullopt;
    const auto stream = zlibCompress(document->toJson(QJsonDocument::Compact));
    if (!stream)
        return std::nullopt;
    return base64Encoding_URL_SAFE(*stream);
}

QByteArray jsonfiles::JSONDataFromObj(const QJsonValue& value)
{
    const auto document = documentOf(value);
    return document ? document->toJson(QJsonDocument::Indented) : QByteArray();
}

void jsonfiles::writeJsonFile(const QJsonValue& value, const QString& fullPath)
{
    const auto document = documentOf(value);
    if (!document)
        return;
    // QSaveFile writes a temporary file beside the target and renames it over the target on
    // commit, so readers (and the sync client) never see a half-written file.
    QSaveFile file(fullPath);
    if (!file.open(QIODevice::WriteOnly))
        return;
    file.write(document->toJson(QJsonDocument::Indented));
    file.commit();
}

QJsonObject jsonfiles::readJsonFileMutableDictionary(const QString& path)
{
    // Other programs write these files: a FIFO, a device or a huge file yields an empty
    // object, without blocking and without reading more than the cap.
    const outside_files::ReadResult file = outside_files::readRegularFile(path, kMaxJsonFileBytes);
    if (file.outcome != outside_files::ReadOutcome::Read)
        return {};
    const QByteArray& contents = file.bytes;

    QJsonParseError error{};
    const QJsonDocument document = QJsonDocument::fromJson(contents, &error);
    if (error.error == QJsonParseError::NoError && document.isObject())
        return document.object();

    const char* found = "";
    if (error.error == QJsonParseError::NoError)
        found = document.isArray() ? "array" : "value";
    qCInfo(lcUtils, " you said it was a dictionary! %s", found);
    return {};
}

double jsonfiles::JSONDate(const QDateTime& moment)
{
    if (!moment.isValid())
        return 0;
    return double(moment.toMSecsSinceEpoch()) / 1000.0;
}

double jsonfiles::dateFromJSON(const QJsonValue& value)
{
    double seconds = 0;
    if (value.isDouble()) {
        seconds = value.toDouble();
    } else if (value.isString()) {
        bool ok = false;
        seconds = value.toString().trimmed().toDouble(&ok);
        if (!ok)
            seconds = 0;
    }
    return std::isfinite(seconds) ? seconds : 0;
}
