// The file links' logging category, "vantree.links" (also used by the shell when it opens links).
#pragma once

#include <QLoggingCategory>

Q_DECLARE_LOGGING_CATEGORY(lcLinks)
