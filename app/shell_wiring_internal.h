// shell_wiring_internal.h: the pieces of the program's wiring, one file each,
// joined by installShellServices (shell_wiring.cpp).
#pragma once

struct ShellServices;
struct ProjectServices;
struct EditorScene;

// The routes and the project model's services on the globe: route objects'
// control points and curves, route styles, the graphics folder, messages,
// undo, the preview and the view selection. Installs them (setProjectServices).
void installProjectWiring();
// The view adapter's picks and selection, the route objects' control points
// and line, in the shell's table.
void fillViewWiring(ShellServices& services);
// The view adapter's selection in the editor's table.
void fillEditorViewWiring(EditorScene& scene);
// The scene-object and camera-panel entries of the shell's table, and the editor's object scale.
void fillSceneWiring(ShellServices& services);
void fillEditorSceneWiring(EditorScene& scene);
// What the animation maths asks of the globe, the terrain, the routes and the editor.
void installAnimationWiring();
// The posing's operations on the scene objects of the globe just made, and back.
void connectGlobeWiring();
void disconnectGlobeWiring();
// The camera panel on the main window's controls, and back.
void connectCameraPanel();
void disconnectCameraPanel();
