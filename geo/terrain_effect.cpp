// The terrain engine's base (effects, texture image units) and the vertical
// scale effect.
#include "geo/geo.h"

#include <osg/StateSet>

#include <algorithm>
#include <cmath>

namespace geo {

// ---- Terrain engine base ------------------------------------------------------

void TerrainEngineNode::addEffect(TerrainEffect* effect) {
    // An effect already in the list is not installed a second time. It is listed before onInstall
    // runs, so the callback finds it among the effects.
    if (!effect || std::find(effects_.begin(), effects_.end(), effect) != effects_.end()) return;
    effects_.push_back(effect);
    effect->onInstall(this);
}

void TerrainEngineNode::removeEffect(TerrainEffect* effect) {
    auto it = std::find(effects_.begin(), effects_.end(), effect);
    if (it == effects_.end()) return;
    osg::ref_ptr<TerrainEffect> keep = *it;  // alive through its own uninstall
    effects_.erase(it);
    keep->onUninstall(this);
}

// Hands out the lowest unit that is neither reserved nor off limits: with 0 reserved and 1 off
// limits, the result is 2. If none is left below maxUnits_, unit becomes -1.
bool TerrainEngineNode::reserveTextureImageUnit(int& unit, const char* requestor) {
    for (int u = 0; u < maxUnits_; ++u) {
        if (reservedUnits_.count(u) ||
            std::find(offLimitsUnits_.begin(), offLimitsUnits_.end(), u) != offLimitsUnits_.end())
            continue;
        reservedUnits_[u] = requestor ? requestor : "";
        unit = u;
        return true;
    }
    unit = -1;
    return false;
}

// Clears the reservation only; a unit marked off limits stays unavailable.
void TerrainEngineNode::releaseTextureImageUnit(int unit) { reservedUnits_.erase(unit); }

// Affects later searches; an existing reservation of the unit is kept.
void TerrainEngineNode::setTextureImageUnitOffLimits(int unit) {
    if (unit >= 0 && std::find(offLimitsUnits_.begin(), offLimitsUnits_.end(), unit) == offLimitsUnits_.end())
        offLimitsUnits_.push_back(unit);
}

std::string TerrainEngineNode::getTextureImageUnitRequestor(int unit) const {
    auto it = reservedUnits_.find(unit);
    return it == reservedUnits_.end() ? std::string() : it->second;
}

// A negative count becomes 0, after which no reservation succeeds. Units already reserved above a
// lowered limit stay reserved.
void TerrainEngineNode::setMaxTextureImageUnits(int n) { maxUnits_ = std::max(n, 0); }

// ---- Vertical scale --------------------------------------------------------------

const char* VerticalScaleRex::vertexShaderSource() {
    // Adds only elevation times (scale - 1), which presumes a vertex already raised by its
    // elevation: at height 100, a scale of 1.5 adds 50 along the normal and a scale of 1 adds
    // nothing. oe_terrain_getElevation is only declared here, so another vertex shader of the
    // merged program must define it.
    return "#version 330 compatibility\n"
           "float oe_terrain_getElevation();\n"
           "vec3 vp_Normal;\n"
           "uniform float oe_vertscale_rex_scale;\n"
           "void oe_vertscale_rex_vertex(inout vec4 vertex)\n"
           "{\n"
           "    vec3 up = normalize(vp_Normal);\n"
           "    float elevation = oe_terrain_getElevation();\n"
           "    vec3 offset = up * elevation * (oe_vertscale_rex_scale - 1.0);\n"
           "    vertex += vec4(offset / vertex.w, 0.0);\n"
           "}\n";
}

VerticalScaleRex::VerticalScaleRex() : uniform_(new osg::Uniform(osg::Uniform::FLOAT, kUniformName)) {
    uniform_->set(scale_.get());
}

VerticalScaleRex::VerticalScaleRex(const Config& conf) : VerticalScaleRex() {
    configGet(conf, "scale", scale_);
    // The delegated constructor has already sent the default scale to the uniform, so the
    // configured one must be sent again.
    uniform_->set(scale_.get());
}

void VerticalScaleRex::setScale(float value) {
    // Any difference counts, NaN on either side included.
    if (value == scale_.get()) return;
    scale_ = value;
    // The state set holds this same uniform object, so a new scale takes effect without installing
    // the effect again or relinking.
    uniform_->set(value);
}

// Creates the engine's state set if it has none. The fixed function name means a repeated install
// replaces the entry and does not add a second call.
void VerticalScaleRex::onInstall(TerrainEngineNode* engine) {
    if (!engine) return;
    osg::StateSet* ss = engine->getOrCreateStateSet();
    ss->addUniform(uniform_.get(), osg::StateAttribute::ON);
    VirtualProgram::getOrCreate(ss)->setFunction(kFunctionName, vertexShaderSource(),
                                                 ShaderComp::LOCATION_VERTEX_MODEL, kFunctionOrder);
}

void VerticalScaleRex::onUninstall(TerrainEngineNode* engine) {
    osg::StateSet* ss = engine ? engine->getStateSet() : nullptr;
    if (!ss) return;
    ss->removeUniform(uniform_.get());
    // Removing the entry gives the VirtualProgram a new revision, so the next draw uses a program
    // without the function. The VirtualProgram itself stays for the other entries it may hold.
    if (VirtualProgram* vp = VirtualProgram::get(ss)) vp->removeShader(kFunctionName);
}

Config VerticalScaleRex::getConfig() const {
    Config conf("vertical_scale");
    configSet(conf, "scale", scale_);
    return conf;
}

}  // namespace geo
