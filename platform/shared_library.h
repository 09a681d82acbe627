// shared_library.h: a shared library opened by its run-time name when a
// feature first needs it, and its functions looked up by name: for libraries
// that only some of the program's work uses, which would otherwise be mapped,
// with all the libraries they bring, from the program's start.
#pragma once

#include <string>

class SharedLibrary {
public:
    // Opens the library (its soname, e.g. "libgdal.so.32"), resolving it at once.
    explicit SharedLibrary(const char* soname);
    SharedLibrary(const SharedLibrary&) = delete;
    SharedLibrary& operator=(const SharedLibrary&) = delete;
    // Sets `slot` to the library's function `name` (null when it has none).
    template <class F>
    void take(F& slot, const char* name) {
        slot = reinterpret_cast<F>(symbol(name));
    }
    // Whether the library opened and had every function taken so far.
    bool complete() const { return problem_.empty(); }
    // Why not: the library's name and the loader's words, or the first missing function.
    const std::string& problem() const { return problem_; }

private:
    void* symbol(const char* name);
    void* handle_ = nullptr;
    std::string soname_, problem_;
};

// A table of functions filled once for the process by `Fill` (true when every
// entry was found, else false with the reason); null while it is not usable,
// with the reason in `problem`.
template <class Calls, bool (*Fill)(Calls&, std::string&)>
const Calls* callsOnFirstUse(std::string* problem) {
    struct Loaded {
        Calls calls{};
        bool usable = false;
        std::string problem;
    };
    static const Loaded loaded = [] {
        Loaded l;
        l.usable = Fill(l.calls, l.problem);
        return l;
    }();
    if (problem) *problem = loaded.problem;
    return loaded.usable ? &loaded.calls : nullptr;
}
