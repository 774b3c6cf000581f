// The base layer's logging category and the process-wide log sink.
//
// Every module logs through its own category, declared beside its code (service/ServiceLog.h,
// platform/metadata/index/IndexLog.h, ...; docs/devel.md lists them); the sink writes each
// message text unchanged to the system log (ident "vantree"), and to standard error as well
// when enabled.
#pragma once

#include <QLoggingCategory>

Q_DECLARE_LOGGING_CATEGORY(lcUtils)

namespace vtlog {

// Routes all Qt messages to syslog and, when toStderr is true, to standard error too.
void install(bool toStderr);

// True when messages are copied to standard error.
bool writesToStderr();

} // namespace vtlog
