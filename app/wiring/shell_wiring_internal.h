// shell_wiring_internal.h: the pieces of the program's wiring, one file each,
// joined by installShellServices (shell_wiring.cpp).
#pragma once

struct ShellServices;
struct ProjectServices;
struct EditorScene;
struct UndoServices;

// One frame of the globe into the 3D view at the editor's render size,
// counted with the program's frames (previewFramesDrawn).
void renderPreviewFrame();
// The routes and the project model's services on the globe: route objects'
// control points and curves, route styles, the graphics folder, messages,
// undo, the preview and the view selection. Installs them (setProjectServices).
void installProjectWiring();
// The view adapter's picks and selection, the route objects' control points
// and line, in the shell's table.
void fillViewWiring(ShellServices& services);
// The view adapter's selection in the editor's table.
void fillEditorViewWiring(EditorScene& scene);
// The scene-object entries of the shell's table, and the editor's object scale.
void fillSceneWiring(ShellServices& services);
// The camera panel's knobs from the camera's values, on the Camera tab's page.
void refreshCameraPanelOfPage();
void fillEditorSceneWiring(EditorScene& scene);
// What the animation maths asks of the globe, the terrain, the routes and the editor.
void installAnimationWiring();
// The posing's operations on the scene objects of the globe just made, and back.
void connectGlobeWiring();
void disconnectGlobeWiring();
// The camera panel on the main window's controls, and back.
void connectCameraPanel();
void disconnectCameraPanel();
// The editor's push of a frame's scene settings and the flags it reads.
void fillEditorSettingsWiring(EditorScene& scene);
// Whether the globe's scene can render into the 3D view (the still copy of
// dialogs, their frames): the scene made (or released) by the 3D view's
// graphics, and the map layers in place (followMapLayers after they are set up
// or removed).
void setSceneMade(bool made);
void followMapLayers();
bool sceneIsLive();
// The object catalogue: its services, its panel in the main window, the
// project loader's catalogue objects; its globe once the globe exists.
void installCatalogueWiring();
void releaseCatalogueWiring();
void connectCatalogueGlobe();
void disconnectCatalogueGlobe();
// Start-up: the object packages and the favourites and last-used lists.
void loadObjectPackages();
// The export run on the globe just made (render target, overlays, the
// editor around a run, the shared frame state), and back.
void fillEditorExportWiring(EditorScene& scene);
void connectExportGlobe();
void disconnectExportGlobe();
// Lets go what the sky keeps only for its next frame (the wave field's
// working buffers), for a view that stands still.
void releaseStillSkyBuffers();
// Start-up loaders: fonts, places, particles, map lists.
void fillLoaderWiring(ShellServices& services);
// Scene objects made and changed by the undo history and the project loader.
void installObjectWiring();
void releaseObjectWiring();
// The overlay entries of the undo history (navigation ball, elevation profile).
void fillUndoOverlayWiring(UndoServices& services);
// The editor's operations on the globe: its services, the route objects'
// entries of the project model, the project files and the undo history, the
// stages, the object strip's drops; the shell's picks, drags and route
// marking.
void installEditorGlobeWiring();
void releaseEditorGlobeWiring();
void fillEditorGlobeWiring(ShellServices& services);
// The side panel's commands and the left press on the routes, the globe and
// the catalogue; the value fields' catalogue, object picker and editor view.
// Before installShellCommands, whose defaults fill the remaining entries.
void fillPanelCommandWiring();
void releasePanelCommandWiring();
// The push buttons' editor, dialog, globe and export entries.
void fillPushWiring();
void releasePushWiring();
// The settings dialogs of the commands (GPS import options, video output,
// the paste mask) and the map manager with its host's hooks.
struct ShellDialogs;
void fillDialogWiring(ShellServices& services, ShellDialogs& dialogs);
void releaseDialogWiring();
// The side panel's entries: the view's selection, the mini-map, the time label,
// the key strip, the camera track, catalogue previews and image pictures.
void fillSidePanelWiring();
// The realtime preview dialog's frame road: fields posed and drawn, the 3D
// view's context handed to its playback thread, its flags; whether it is open.
void fillRealtimePreviewWiring();
void releaseRealtimePreviewWiring();
int realtimePreviewIsOpen();
void releaseSidePanelWiring();
// The Open command's loading steps on the main window, and the project model's
// side panel and time label.
void fillProjectOpenWiring();
// The editor's settings memory and attribute copy in the project model, the
// project files, the editor, the shell's keys and the push buttons.
void installSettingsMemoryWiring();
// The timeline row, the camera-key strip, the mini-map and the lens table.
void fillTimelineWiring(ShellServices& services);
void installTimelineWiring();
void releaseTimelineWiring();
// The side panel's tabs: the Objects tab's head object in force and catalogue
// area, the Camera tab's sun switch of the next key.
void fillSidePanelTabsWiring();
// The sky's hooks on the globe (atmosphere, Milky Way, clouds, shadows); the
// weather's cloud image for the shell, the project loader and the undo
// history; the clouds hidden in the editor's view.
void fillSkyWiring();
// What the project model and the undo history ask of the shell besides the
// other pieces: choices, the timeline bar, route scene objects, the base map's
// description, ground-height requests; frame-time fields, the camera track,
// depth of field, water and the message of a step that cannot be restored.
void fillModelWiring();
// The installed map's "preview.png" into path; false when it has none.
bool installedMapPreviewPath(const char16_t* name, char16_t* path, int capacity);
// The control tables' callbacks by name and the value setters' services.
void fillControlWiring();
void releaseControlWiring();
// The project's map choices as the globe's layers, for the shell and the project loader.
void fillMapLayerWiring();
