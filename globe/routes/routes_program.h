// routes_program.h: the routes joined to the rest of the program, in one call
// the shell makes at start-up. Library kst_routes (it links the scene, the
// route line, the project model and the globe).
#pragma once

struct ProjectServices;

namespace KST {

// Registers the route object's constructor (createItinerary), installs the
// route line's curve operations on the route object, fills the route entries
// of `services` (control points, curve, route geometry, route styles) and the
// globe's route entries (routes hung apart, every route's geometry sampled
// again). Route objects and styles made afterwards take the globe's graphics
// folder and whether its driver draws instances.
void installRoutes(ProjectServices& services);

}  // namespace KST
