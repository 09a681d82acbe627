// commands_steppers.h: the minus and plus buttons beside the knobs of the
// side panel (scene settings, stages, waypoints and their route line, head,
// stopover and free objects and texts) and the six buttons that step along
// the current route or the camera track. Push buttons, UI thread only.
#pragma once

#include <cstdint>

// The stepper of a minus or plus button; other ids do nothing.
void runStepperCommand(uint32_t id);
// Whether `id` is one of those buttons.
bool isStepperCommand(uint32_t id);
// The step of a minus (-1) or plus (+1) button of a knob, of this family or the
// camera panel's; 0 for any other id.
int stepperDirection(uint32_t id);
// The six navigation buttons 204-209 along the route or the camera track.
void runNavigationCommand(uint32_t id);
// The tables of both families, registered with the shell's command registry.
void registerStepperCommands();
void registerNavigationCommands();
