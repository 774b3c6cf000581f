// Moving the application into the system's applications folder before it first runs.
// Packages install the agent where it belongs on Linux, so there is nothing to move.
#pragma once

namespace relocation {

// Offers to move the running application to the applications folder when it runs from
// elsewhere. Does nothing on Linux.
void moveToApplicationsFolderIfNecessary();

} // namespace relocation
