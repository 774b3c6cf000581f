// The metadata index's logging category, "vantree.index".
#pragma once

#include <QLoggingCategory>

Q_DECLARE_LOGGING_CATEGORY(lcIndex)
