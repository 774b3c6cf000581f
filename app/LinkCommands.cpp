#include "app/CommandLine.h"

#include <cstdio>

int runLinkCommand(CommandContext&)
{
    std::fputs("vantree: this command is not available yet\n", stderr);
    return 2;
}

int runOpenCommand(CommandContext&)
{
    std::fputs("vantree: this command is not available yet\n", stderr);
    return 2;
}

int runHandOver(CommandContext&)
{
    std::fputs("vantree: this command is not available yet\n", stderr);
    return 2;
}
