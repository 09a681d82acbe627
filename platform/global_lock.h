// global_lock.h: the program's one process-wide lock.
//
// It serialises the project, the scene and the back buffers between the UI
// thread and the preview workers. It is re-entrant for the thread that holds
// it: take and release it equally often, and never hold it across a wait for
// user input.
#pragma once

// Prepares the lock; safe to call more than once (later calls do nothing).
void initGlobalLock();
// Enters the lock, blocking until it is free.
void globalLock();
// Leaves the lock once.
void globalUnlock();
// Enters the lock when that needs no wait: 1 taken, 0 another thread holds it.
int tryGlobalLock();
