// This computer's registration in the storage roots: the computer info file that the web
// application reads to know the user's computers, and the clean-up rules every computer
// applies to the shared data folder before writing its own file. Free of any GUI, so the
// shell's timers, the headless agent and the command line all use it.
#pragma once

#include <QString>

class vt_ComputerRegistration
{
public:
    // Writes this computer's info file into the storage root's computers folder, after the
    // clean-up rules. With checkOnly, an existing file is left as it is and nothing runs.
    static void writeComputerInfoFileTo(const QString& storageRoot, bool checkOnly);
    // Full rewrite: forgets the cached storage root, then writes the file into every
    // storage root.
    static void updateComputerInfo();
    // Check-only write into every storage root: writes only files that are missing.
    static void ensureComputerInfo();

    // Clean-up rules on a storage root's data folder; items go to the Trash.
    // Computer files whose names a sync conflict lengthened to 61 characters or more.
    static void getRidOfConflictedCopyFiles(const QString& storageRoot);
    // Computer files dated more than 200 000 seconds away from now, in either direction.
    static void getRidOfOldComputerFiles(const QString& storageRoot);
    // Computer files older than the newest file of the same computer name.
    static void getRidOfDuplicateComputerFiles(const QString& storageRoot);
    // Copies of the marker file ("sessions_are_here" + anything but ".json").
    static void getRidOfDuplicateSessionsAreHereFiles(const QString& storageRoot);
};
