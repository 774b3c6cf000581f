// Logging categories of the agent's modules and the process-wide log sink.
//
// Every module logs through its own category (qCInfo(lcService, ...)); the sink writes each
// message text unchanged to the system log (ident "vantree"), and to standard error as well
// when enabled.
#pragma once

#include <QLoggingCategory>

Q_DECLARE_LOGGING_CATEGORY(lcService)
Q_DECLARE_LOGGING_CATEGORY(lcSearch)
Q_DECLARE_LOGGING_CATEGORY(lcActions)
Q_DECLARE_LOGGING_CATEGORY(lcStorage)
Q_DECLARE_LOGGING_CATEGORY(lcLinks)
Q_DECLARE_LOGGING_CATEGORY(lcApp)
Q_DECLARE_LOGGING_CATEGORY(lcPlatform)
Q_DECLARE_LOGGING_CATEGORY(lcUtils)

namespace vtlog {

// Routes all Qt messages to syslog and, when toStderr is true, to standard error too.
void install(bool toStderr);

// True when messages are copied to standard error.
bool writesToStderr();

} // namespace vtlog
