// The storage roots' and the computer identity's logging category, "vantree.storage".
#pragma once

#include <QLoggingCategory>

Q_DECLARE_LOGGING_CATEGORY(lcStorage)
