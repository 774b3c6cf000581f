// The default folder that items moved out of the Dropbox folder go to.
#pragma once

#include <QString>

namespace actions {

// <Downloads>/From Dropbox/<year>/<month>, created when missing.
QString getDefaultMoveFromFolder();

} // namespace actions
