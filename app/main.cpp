// Process entry: everything else is in the core library.
#include "app/CommandLine.h"

int main(int argc, char** argv)
{
    return runCommandLine(argc, argv);
}
