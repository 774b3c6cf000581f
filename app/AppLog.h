// The command line's and the shell's logging category, "vantree.app".
#pragma once

#include <QLoggingCategory>

Q_DECLARE_LOGGING_CATEGORY(lcApp)
