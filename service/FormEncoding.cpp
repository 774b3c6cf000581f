#include "service/FormEncoding.h"

#include <QUrl>

QByteArray formEncodedBody(const FormFields& fields)
{
    QByteArray body;
    for (const auto& [key, value] : fields) {
        if (!body.isEmpty())
            body += '&';
        body += QUrl::toPercentEncoding(key);
        body += '=';
        body += QUrl::toPercentEncoding(value);
    }
    return body;
}
