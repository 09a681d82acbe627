// hook_tables.h: every service table's and hook's entries, listed from the
// libraries' headers at build time (tests/app/hook_tables.py), for the wiring test.
#pragma once

#include <cstdint>

// One function-pointer entry (or array of them) of a table, or a lone hook (table "").
struct HookEntry {
    const char* table;
    const char* entry;
    int count;               // 1, or the array's length
    bool (*isNull)(int i);   // whether element i is null now
    uintptr_t (*address)(int i);   // what element i points to now (0: null)
};
// A table with function-pointer entries and no process-wide object the walk can read.
struct UnreadTable {
    const char* table;
    const char* header;
    bool hasSetter;   // the program installs one through a setter: it needs a getter
};

// The entries of one library folder's headers.
struct HookEntryList {
    const char* folder;
    const HookEntry* entries;
    int count;
};
extern const HookEntryList kHookEntryLists[];
extern const int kHookEntryListCount;
extern const UnreadTable kUnreadTables[];
extern const int kUnreadTableCount;
