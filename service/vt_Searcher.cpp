#include "service/vt_Searcher.h"

vt_Searcher::vt_Searcher()
{
    setAutoDelete(true);
}

vt_Searcher::~vt_Searcher() = default;

QJsonObject vt_Searcher::theRequest() const
{
    QMutexLocker lock(&m_mutex);
    return m_theRequest;
}

void vt_Searcher::setTheRequest(const QJsonObject& request)
{
    QMutexLocker lock(&m_mutex);
    m_theRequest = request;
}

std::optional<QByteArray> vt_Searcher::outRawData() const
{
    QMutexLocker lock(&m_mutex);
    return m_outRawData;
}

void vt_Searcher::setOutRawData(const std::optional<QByteArray>& data)
{
    QMutexLocker lock(&m_mutex);
    m_outRawData = data;
}
