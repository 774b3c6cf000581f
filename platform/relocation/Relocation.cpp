#include "platform/relocation/Relocation.h"

namespace relocation {

void moveToApplicationsFolderIfNecessary() {}

} // namespace relocation
