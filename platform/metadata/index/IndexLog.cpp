#include "platform/metadata/index/IndexLog.h"

Q_LOGGING_CATEGORY(lcIndex, "vantree.index")
