// scene_object_services.h: the scene objects' operations as the per-frame
// posing of the animation engine calls them (its SceneObjectServices table).
#pragma once

struct SceneObjectServices;

namespace KST {
class Earth;

// Fills every entry of the posing's table with the operations of KST::Object,
// Object3D and Text; `globe` is the globe whose atmosphere particle systems
// take (null: none). Entries of models and texts do nothing on other objects.
void fillSceneObjectServices(SceneObjectServices& services, Earth* globe);
}  // namespace KST
