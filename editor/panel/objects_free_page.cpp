// objects_free_page.cpp: page 2 of the Objects tab: the free objects.
#include "editor/panel/objects_tab.h"

void drawFreeObjectsPage() {}
void drawFreeObjectDropPage() {}
