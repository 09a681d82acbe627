// route_count.h: how many routes a project has. The project model and the
// map layers' route-line tables both size their tables by it.
#pragma once

constexpr int kRouteCount = 10;  // routes 0..9
