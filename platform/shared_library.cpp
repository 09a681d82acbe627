// Shared libraries opened on first use. They stay loaded for the process:
// their functions are kept in tables that live as long as it does.
#include "platform/shared_library.h"

#include <dlfcn.h>

SharedLibrary::SharedLibrary(const char* soname) : soname_(soname ? soname : "") {
    handle_ = soname_.empty() ? nullptr : dlopen(soname_.c_str(), RTLD_NOW | RTLD_LOCAL);
    if (!handle_) {
        const char* why = dlerror();
        problem_ = soname_ + " cannot be loaded" + (why ? std::string(": ") + why : std::string());
    }
}

void* SharedLibrary::symbol(const char* name) {
    if (!handle_) return nullptr;
    void* f = dlsym(handle_, name);
    if (!f && problem_.empty()) problem_ = soname_ + " has no function " + name;
    return f;
}
