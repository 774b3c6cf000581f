// The logging category of thumbnails and previews, "vantree.thumbnails".
#pragma once

#include <QLoggingCategory>

Q_DECLARE_LOGGING_CATEGORY(lcThumbnails)
