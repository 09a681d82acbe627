// Taking a given route-line slot, for the project reader: a file may name a
// slot in a waypoint that it does not mark as taken (an older or damaged file).
#pragma once

// Takes `slot` when it is free: with the look of a new slot when it holds none
// (every field of its look zero), else with the look it holds. True when it
// was taken now; false for a slot in use or outside 0..49.
bool takeRouteLineSlot(int slot);
