// command_registry.h: the commands of the main window's controls, by control type and id.
//
// The shell runs the row whose id range holds a clicked control's id; the
// first registered table that holds it wins. Each family of commands
// (app/commands/) registers its table of rows once, from
// installShellCommands(). UI thread only.
#pragma once

#include <cstddef>
#include <cstdint>

struct CommandRow {
    uint32_t firstId, lastId;                          // inclusive id range
    void (*run)(uint32_t id, int32_t controlIndex);    // controlIndex: index in mainControls, -1 when typed
};

// Adds a table of rows for controls of one type. Registering the same table
// again does nothing, so installers can run more than once (tests).
void registerCommands(uint32_t controlType, const CommandRow* rows, size_t count);
// Removes every registered table (tests).
void clearRegisteredCommands();
// The row for a control type and id, or null.
const CommandRow* findCommand(uint32_t controlType, uint32_t id);
// Every registered row of a control type, in registration order, into
// out[capacity]; the number of rows registered (may exceed capacity).
size_t registeredCommandRows(uint32_t controlType, const CommandRow** out, size_t capacity);
// Runs the command of a control type and id; false when no table holds it.
bool runCommand(uint32_t controlType, uint32_t id, int32_t controlIndex);
