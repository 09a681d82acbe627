// The program entry. The application shell is not built yet: the entry says
// which edition this is and ends.
#include <cstdio>

#include "platform/edition.h"
#include "platform/platform.h"

int main() {
    std::printf("Kestrane 19 %s\n", utf16ToUtf8(currentEdition().name).c_str());
    return 0;
}
