// The command registry of the main window's controls.
#include "app/shell/command_registry.h"

#include <vector>

namespace {

// The rows are borrowed, not copied, so the array must outlive its registration.
struct CommandTable {
    uint32_t controlType;
    const CommandRow* rows;
    size_t count;
};

// Built on first use, so registering during static initialisation is possible too.
std::vector<CommandTable>& tables() {
    static std::vector<CommandTable> registered;
    return registered;
}

}  // namespace

// Sameness is judged by type and array address; the count is not compared.
void registerCommands(uint32_t controlType, const CommandRow* rows, size_t count) {
    for (const CommandTable& t : tables())
        if (t.controlType == controlType && t.rows == rows) return;
    tables().push_back({controlType, rows, count});
}

void clearRegisteredCommands() { tables().clear(); }

const CommandRow* findCommand(uint32_t controlType, uint32_t id) {
    for (const CommandTable& t : tables()) {
        if (t.controlType != controlType) continue;
        // A row without a run function is passed over, so a later row holding the id can still
        // answer.
        for (size_t i = 0; i < t.count; ++i)
            if (id >= t.rows[i].firstId && id <= t.rows[i].lastId && t.rows[i].run) return &t.rows[i];
    }
    return nullptr;
}

size_t registeredCommandRows(uint32_t controlType, const CommandRow** out, size_t capacity) {
    size_t n = 0;
    for (const CommandTable& t : tables()) {
        if (t.controlType != controlType) continue;
        // Counting goes on past capacity: 5 rows into 3 places fill 3 and return 5.
        for (size_t i = 0; i < t.count; ++i, ++n)
            if (n < capacity) out[n] = &t.rows[i];
    }
    return n;
}

bool runCommand(uint32_t controlType, uint32_t id, int32_t controlIndex) {
    const CommandRow* row = findCommand(controlType, id);
    if (!row) return false;
    row->run(id, controlIndex);
    return true;
}
