// Every command family of the main window's controls, registered once.
#include "app/commands/commands.h"

#include "app/commands/commands_fields.h"
#include "app/commands/commands_steppers.h"
#include <cassert>

#include "app/commands/commands_push.h"
#include "gui/control.h"
#include "app/commands/commands_choice.h"

// Calls the register functions of the command families one after another, then checks the
// push-button table for faults in builds with assertions.
void installShellCommands() {
    // Each command family registers its tables here.
    registerFieldCommands();
    registerToggleCommands();
    registerColourCommands();
    registerCameraStepperCommands();
    registerStepperCommands();
    registerNavigationCommands();
    registerPushRouteCommands();
    registerFileCommands();
    registerRealtimePanelCommands();
    registerCameraKeyCommands();
    registerGpsCommands();
    registerRouteButtonCommands();
    registerUndoProjectCommands();
    registerFreeTextCommands();
    registerFreeObjectCommands();
    registerWaypointObjectCommands();
    registerChoiceCommands();
    registerKnobReleaseCommands();
    registerRadioCommands();
    registerTabCommands();
    // Stands last because the check is meant for the complete table. With NDEBUG defined the call
    // disappears together with the assert, so nothing may depend on it having run.
    assert(pushCommandTableFaults() == 0 && "a push-button id has two commands or is no push button");
}
