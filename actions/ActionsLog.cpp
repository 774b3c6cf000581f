#include "actions/ActionsLog.h"

Q_LOGGING_CATEGORY(lcThumbnails, "vantree.thumbnails")
