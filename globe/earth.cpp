// The globe object as a whole: construction and destruction in their fixed
// orders, the graphics folder, shader files, the OpenGL probes and the hooks
// into other libraries.
#include "globe/earth.h"
#include "globe/shader_text.h"

#include <algorithm>
#include <cctype>
#include <cstring>
#include <filesystem>

#include <osg/Camera>
#include <osg/DisplaySettings>
#include <osg/GL>
#include <osg/Geode>
#include <osg/LightSource>
#include <osg/Shader>
#include <osg/Texture2D>
#include <osg/Texture3D>
#include <osg/Uniform>
#include <osgDB/DatabasePager>
#include <osgDB/ReadFile>
#include <osgDB/Registry>
#include <osgGA/CameraManipulator>
#include <osgShadow/ShadowedScene>
#include <osgViewer/CompositeViewer>

#include "geo/viewer_close.h"
#include "globe/camera/manipulator.h"
#include "globe/earth_internal.h"
#include "globe/view_adapter.h"
#include "platform/platform.h"

namespace KST {

// Builds the globe, takes it apart again, and supplies the text helpers around it: the graphics
// folder, shader sources and driver strings. Construction runs from uniforms to map to
// registration with the settings and hooks; destruction stops the threads, deletes the scene
// objects, empties the caches and then unregisters. The hook table starts zeroed, so each cache
// hook is tested before it is called. The shader and probe functions use no Earth at all, but the
// probes read whatever OpenGL context is current on the calling thread.
Earth* theEarth = nullptr;
EarthServices earthServices{};

namespace {

std::string gfxFolder;

template <class T>
osg::ref_ptr<osg::Uniform> makeUniform(const char* name, const T& value) {
    return new osg::Uniform(name, value);
}

}  // namespace

Earth::Earth(const geo::MapNodeOptions& options) {
    boundariesLandUniform = makeUniform("Boundaries_land", 1);
    boundariesSeaUniform = makeUniform("Boundaries_meer", 0);
    boundariesLayerUniform = makeUniform("Boundaries_layer", -1);
    citynamesLayerUniform = makeUniform("Citynames_layer", -1);
    citylightsLayerUniform = makeUniform("Citylights_layer", -1);
    boundariesColorUniform = makeUniform("Boundaries_color", osg::Vec4f(0, 0, 0, 0));
    citynamesColorUniform = makeUniform("Citynames_color", osg::Vec4f(0, 0, 0, 0));
    citylightsColorUniform = makeUniform("Citylights_color", osg::Vec4f(1, 1, 1, 1));
    waterSpecularUniform = makeUniform("WaterSpecular", osg::Vec3f(1, 1, 1));
    waterShininessUniform = makeUniform("WaterShininess", 100.0f);
    landMaskUsedUniform = makeUniform("landMaskUsed", osg::Vec3f(0, 0, 0));

    viewAdapter = new EarthViewAdapter(this);
    mapRoot = new osg::Group;
    mapNodeOptions = options;
    map = new geo::Map;
    createMap(options, true);
    // Registered only once createMap has returned, so a change of quality level cannot reach an
    // Earth that has no map yet.
    GraphicsSettings::addListener(this);
    installSceneObjectHooks(this);
}

Earth::~Earth() {
    // No rendering or loading thread may touch the scene while it is taken
    // apart: the viewer's threads and the database pager stop first.
    if (viewer.valid()) geo::closeViewer(*viewer, "the globe");
    geo::stopDatabasePager(databasePager.get(), "the globe");
    deleteRegisteredObjects(*this);
    delete viewAdapter;
    // The adapter is a raw owned pointer, so it is deleted by hand; the null keeps getViewAdapter
    // from handing out the deleted one during the rest of the teardown.
    viewAdapter = nullptr;
    if (earthServices.clearModelCache) earthServices.clearModelCache();
    if (earthServices.clearImageTextureCache) earthServices.clearImageTextureCache();
    if (earthServices.clearModelTextureCache) earthServices.clearModelTextureCache();
    // The registry is shared by the whole process and its cache holds references of its own, which
    // would keep loaded objects alive after the Earth has gone.
    osgDB::Registry::instance()->clearObjectCache();
    clearPostDrawCallbacks();
    // The listener list holds plain pointers; an entry left behind would be called after this
    // object is destroyed.
    GraphicsSettings::removeListener(this);
    removeSceneObjectHooks(this);
    // The members go in the reverse of their declaration order: the viewer
    // and the database pager last.
}

// ---- Graphics folder and shader files -----------------------------------------------

void setGfxFolder(const char16_t* folder) {
    std::string s = utf16ToUtf8(folder);
    std::replace(s.begin(), s.end(), '\\', '/');
    // An empty folder stays empty, so file names remain relative instead of starting at the root.
    // For example, "data\gfx" becomes "data/gfx/".
    if (!s.empty() && s.back() != '/') s += '/';
    gfxFolder = s;
}

std::string getGfxFolder() { return gfxFolder; }

std::string readShaderSource(const std::string& path) {
    // A missing file is left out without a message (osgDB would report it).
    std::error_code ec;
    // With the error code passed in, a path that cannot be examined counts as missing instead of
    // throwing.
    if (!std::filesystem::is_regular_file(std::filesystem::u8path(path), ec)) return std::string();
    osg::ref_ptr<osg::Shader> shader =
        osgDB::readRefShaderFile(osg::Shader::UNDEFINED, path, osgDB::Registry::instance()->getOptions());
    return shader.valid() ? shader->getShaderSource() : std::string();
}

// GLSL wants #version ahead of other directives, so the lines go below it, or in front when the
// text does not open with one. "#version 330\nvoid main(){}" with "#define A 1\n" gives "#version
// 330\n#define A 1\nvoid main(){}". The lines must bring their own final newline, or the last one
// runs into the code that follows.
std::string withLinesAfterVersion(const std::string& text, const std::string& lines) {
    const size_t version = text.find_first_not_of(" \t\r\n");
    if (version == std::string::npos || text.compare(version, 8, "#version") != 0) return lines + text;
    const size_t lineEnd = text.find('\n', version);
    // The text ends on the directive itself, so a newline is added to keep the first inserted line
    // off it.
    if (lineEnd == std::string::npos) return text + "\n" + lines;
    return text.substr(0, lineEnd + 1) + lines + text.substr(lineEnd + 1);
}

// ---- OpenGL probes --------------------------------------------------------------------

std::string getRendererName() {
    const char* renderer = reinterpret_cast<const char*>(glGetString(GL_RENDERER));
    std::string name = renderer ? renderer : "";
    // The cast matters: std::tolower is undefined for negative values, which a plain char may
    // hold.
    for (char& c : name) c = char(std::tolower(static_cast<unsigned char>(c)));
    return name;
}

bool isGlExtensionSupported(const char* name) {
    const char* extensions = reinterpret_cast<const char*>(glGetString(GL_EXTENSIONS));
    // A core profile context gives no string for GL_EXTENSIONS, so the answer there is false for
    // every name.
    return extensions && name && std::strstr(extensions, name) != nullptr;
}

int rendererClassOf(const std::string& name) {
    // The search is case-sensitive and expects getRendererName's lower-case result; "intel" is
    // tested first and wins if both words occur.
    if (name.find("intel") != std::string::npos) return 3;
    if (name.find("radeon") != std::string::npos) return 2;
    return 1;
}

}  // namespace KST
