// commands.h: the commands of the main window's controls, by control type and id.
//
// Each family of commands (push buttons of routes, files, camera keys; text
// fields, toggles, colours; choices, radios, tabs; steppers ...) lives in its
// own source file with a table of rows and registers that table once, from
// installShellCommands(), into the shell's registry (app/shell/command_registry.h).
// UI thread only.
#pragma once

#include "app/shell/command_registry.h"

// Registers every command family of the shell (called by main and by tests).
// Each family adds one call here: register<Family>Commands().
void installShellCommands();
