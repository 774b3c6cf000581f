// The body of an HTML form post ("application/x-www-form-urlencoded"), as the request
// server reads it.
#pragma once

#include <QByteArray>
#include <QList>
#include <QPair>
#include <QString>

// Form fields in the order they are sent: key and value.
using FormFields = QList<QPair<QString, QString>>;

// "key=value" pairs joined by "&", every key and value percent-encoded from UTF-8. Only
// letters, digits and "-._~" stand as they are, so the reserved characters
// "!*'();:@&=+$,/?%#[]" and spaces are always escaped (a "+" must never reach the server as
// a literal "+", which form decoders read as a space).
QByteArray formEncodedBody(const FormFields& fields);
