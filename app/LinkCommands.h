// `vantree link`, `vantree open` and the hand-over of URLs and paths.
#pragma once

#include "app/CommandLine.h"

int runLinkCommand(CommandContext& context);
int runOpenCommand(CommandContext& context);
// URLs and paths as the desktop passes them: handed to the running instance, else handled
// by this process.
int runHandOver(CommandContext& context);
