// GL's own error reports on a context: debug output (KHR_debug, which Mesa
// gives every context once it is switched on), synchronous so the report
// comes inside the refused call, counted from any thread that draws. Debug
// output is the context's state and stays on once switched on.
#pragma once

#include <osg/GLExtensions>
#include <osg/GraphicsContext>

#include <atomic>
#include <cstddef>
#include <cstring>
#include <mutex>
#include <string>
#include <vector>

#ifndef GL_DEBUG_OUTPUT
#define GL_DEBUG_OUTPUT 0x92E0
#endif
#ifndef GL_DEBUG_OUTPUT_SYNCHRONOUS
#define GL_DEBUG_OUTPUT_SYNCHRONOUS 0x8242
#endif
#ifndef GL_DEBUG_TYPE_ERROR
#define GL_DEBUG_TYPE_ERROR 0x824C
#endif

namespace kst_test {

struct GlReports {
    std::atomic<bool> listening{false};
    std::atomic<int> errors{0};
    std::mutex lock;
    std::vector<std::string> firstErrors;   // the first few, to say which call

    void reset() {
        errors = 0;
        listening = false;
        std::lock_guard<std::mutex> hold(lock);
        firstErrors.clear();
    }
    std::string firstErrorsText() {
        std::lock_guard<std::mutex> hold(lock);
        std::string text;
        for (const std::string& m : firstErrors) text += "  " + m + "\n";
        return text;
    }
};

inline GlReports& glReports() {
    static GlReports reports;
    return reports;
}

inline void GL_APIENTRY countGlReport(GLenum, GLenum type, GLuint, GLenum, GLsizei length, const GLchar* message,
                                      const void*) {
    if (type != GL_DEBUG_TYPE_ERROR) return;
    GlReports& reports = glReports();
    ++reports.errors;
    std::lock_guard<std::mutex> hold(reports.lock);
    if (reports.firstErrors.size() < 8)
        reports.firstErrors.emplace_back(message, length > 0 ? size_t(length) : std::strlen(message));
}

// Debug output on, synchronous, into glReports(), on gc (made current here if
// it is not). False without the context or the extension.
inline bool listenToGl(osg::GraphicsContext* gc) {
    using DebugCallback = void(GL_APIENTRY*)(GLenum, GLenum, GLuint, GLenum, GLsizei, const GLchar*, const void*);
    using DebugMessageCallback = void(GL_APIENTRY*)(DebugCallback, const void*);
    auto setCallback = reinterpret_cast<DebugMessageCallback>(osg::getGLExtensionFuncPtr("glDebugMessageCallback"));
    if (!gc || !setCallback) return false;
    const bool wasCurrent = gc->isCurrent();
    if (!wasCurrent && !gc->makeCurrent()) return false;
    glEnable(GL_DEBUG_OUTPUT);
    glEnable(GL_DEBUG_OUTPUT_SYNCHRONOUS);
    setCallback(countGlReport, nullptr);
    if (!wasCurrent) gc->releaseContext();
    return true;
}

}  // namespace kst_test
