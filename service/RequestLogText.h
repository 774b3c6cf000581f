// The text of a request dictionary for a log line, with its secrets left out.
#pragma once

#include <QJsonObject>
#include <QString>

// The request as compact JSON text, where the password proof (`pword_hash`) and the
// encrypted payload (`encrypted_request`) read "<redacted>": log lines must not carry
// what lets a reader replay a request or attack the password offline.
QString requestTextForLog(const QJsonObject& request);
