/*
 * Keeps a single operations table, all null until one is copied in.
 */
#include "editor/editor_scene.h"

namespace {
EditorScene installedScene{};
}

void setEditorScene(const EditorScene& scene) { installedScene = scene; }

const EditorScene& editorScene() { return installedScene; }
