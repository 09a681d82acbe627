// The signature of a culled render pass: FNV-1a over the drawables of its
// bins in cull order and over the state sets they are drawn with (each state
// graph folded once per signature, its parent's signature first).
#include "globe/shadow/pass_signature.h"

#include <algorithm>
#include <unordered_map>

#include <osg/Geometry>
#include <osg/Material>
#include <osg/Texture>
#include <osg/Uniform>
#include <osgUtil/RenderLeaf>
#include <osgUtil/RenderStage>
#include <osgUtil/StateGraph>

namespace KST {

namespace {

// FNV-1a works modulo 2^64, so the products are left to wrap in unsigned arithmetic.
constexpr uint64_t kFnvOffset = 14695981039346656037ull;
constexpr uint64_t kFnvPrime = 1099511628211ull;

// Hashes the bytes the value occupies, so T must have no padding, and its width counts: a 4-byte
// and an 8-byte zero fold differently.
template <class T>
uint64_t fold(uint64_t s, const T& value) {
    return foldSignature(s, &value, sizeof(value));
}

// Only the address enters, never what it points to, so signatures compare only within one run of
// the program. Null folds as zero bytes.
uint64_t foldPointer(uint64_t s, const void* p) { return fold(s, reinterpret_cast<uintptr_t>(p)); }

// The elements are not read: an edit in place shows only through the modified count, so whoever
// makes it must call dirty() on the array.
uint64_t foldArray(uint64_t s, const osg::Array* a) {
    s = foldPointer(s, a);
    return a ? fold(s, a->getModifiedCount()) : s;
}

// The value itself is folded, so setting a uniform to what it already held leaves the signature
// unchanged.
uint64_t foldUniform(uint64_t s, const osg::Uniform* u) {
    s = foldPointer(s, u);
    if (!u) return s;
    const osg::Array* arrays[] = {u->getFloatArray(), u->getDoubleArray(), u->getIntArray(), u->getUIntArray(),
                                  u->getUInt64Array(), u->getInt64Array()};
    for (const osg::Array* a : arrays)
        if (a && a->getDataPointer()) s = foldSignature(s, a->getDataPointer(), a->getTotalDataSize());
    return s;
}

uint64_t foldMaterial(uint64_t s, const osg::Material& m) {
    for (osg::Material::Face face : {osg::Material::FRONT, osg::Material::BACK}) {
        for (const osg::Vec4& c : {m.getAmbient(face), m.getDiffuse(face), m.getSpecular(face), m.getEmission(face)})
            s = fold(s, c);
        s = fold(s, m.getShininess(face));
    }
    return fold(s, int(m.getColorMode()));
}

// Attributes other than materials and textures count by address alone. The clouds' pass relies on
// this: its scissor is set in place after the signature is taken, and folding the rectangle would
// make the next cull look changed.
uint64_t foldAttribute(uint64_t s, const osg::StateAttribute* a) {
    s = foldPointer(s, a);
    if (const auto* material = dynamic_cast<const osg::Material*>(a)) s = foldMaterial(s, *material);
    if (const auto* texture = dynamic_cast<const osg::Texture*>(a))
        for (unsigned i = 0; i < texture->getNumImages(); ++i) {
            const osg::Image* image = texture->getImage(i);
            s = foldPointer(s, image);
            if (image) s = fold(s, image->getModifiedCount());
        }
    return s;
}

// The underscore matters: "osg_FrameTime" is left out, while "osgShadow_ambientBias" has S as its
// fourth character and is folded.
bool leftOut(const std::string& name, const std::vector<std::string>& names) {
    return name.compare(0, 4, "osg_") == 0 || std::find(names.begin(), names.end(), name) != names.end();
}

// Uniforms, attributes and modes sit in ordered maps, so equal state is visited in the same order
// whatever order it was set in. Each entry's ON and OVERRIDE flags are folded with it.
uint64_t foldStateSet(uint64_t s, const osg::StateSet* ss, const std::vector<std::string>& leftOutUniforms) {
    s = foldPointer(s, ss);
    if (!ss) return s;
    for (const auto& [name, entry] : ss->getUniformList())
        if (!leftOut(name, leftOutUniforms)) s = fold(foldUniform(s, entry.first.get()), entry.second);
    for (const auto& [type, entry] : ss->getAttributeList()) s = fold(foldAttribute(s, entry.first.get()), entry.second);
    for (const osg::StateSet::AttributeList& unit : ss->getTextureAttributeList())
        for (const auto& [type, entry] : unit) s = fold(foldAttribute(s, entry.first.get()), entry.second);
    for (const auto& [mode, value] : ss->getModeList()) s = fold(fold(s, mode), value);
    for (const osg::StateSet::ModeList& unit : ss->getTextureModeList())
        for (const auto& [mode, value] : unit) s = fold(fold(s, mode), value);
    return s;
}

// A drawable that is no osg::Geometry counts by address and bounds only.
uint64_t foldDrawable(uint64_t s, const osg::Drawable* d) {
    s = foldPointer(s, d);
    if (!d) return s;
    const osg::BoundingBox& box = d->getBoundingBox();
    s = fold(fold(s, box._min), box._max);
    const osg::Geometry* g = d->asGeometry();
    if (!g) return s;
    for (const osg::Array* a : {g->getVertexArray(), g->getNormalArray(), g->getColorArray(),
                                g->getSecondaryColorArray(), g->getFogCoordArray()})
        s = foldArray(s, a);
    for (const osg::ref_ptr<osg::Array>& a : g->getTexCoordArrayList()) s = foldArray(s, a.get());
    for (const osg::ref_ptr<osg::Array>& a : g->getVertexAttribArrayList()) s = foldArray(s, a.get());
    // Instance counts and draw ranges change without a new revision.
    for (const osg::ref_ptr<osg::PrimitiveSet>& p : g->getPrimitiveSetList()) {
        s = foldPointer(s, p.get());
        if (!p.valid()) continue;
        s = fold(fold(fold(fold(s, p->getModifiedCount()), p->getNumInstances()), p->getMode()), p->getNumIndices());
        // The index count alone misses a range that moves: first 0 and first 6, each with 6
        // vertices, differ only here.
        if (const auto* range = dynamic_cast<const osg::DrawArrays*>(p.get())) s = fold(s, range->getFirst());
    }
    return s;
}

// One pass over a stage: the state graphs already folded, by graph.
struct StageFolder {
    const std::vector<std::string>& leftOutUniforms;
    std::unordered_map<const osgUtil::StateGraph*, uint64_t> graphs;

    // Starts from the FNV offset at the root rather than from the running signature, so the result
    // does not depend on where in the pass the graph is met and can be reused for every leaf below
    // it.
    uint64_t graph(const osgUtil::StateGraph* g) {
        if (!g) return kFnvOffset;
        auto found = graphs.find(g);
        if (found != graphs.end()) return found->second;
        const uint64_t s = foldStateSet(graph(g->_parent), g->getStateSet(), leftOutUniforms);
        graphs.emplace(g, s);
        return s;
    }
    uint64_t leaf(uint64_t s, const osgUtil::RenderLeaf* l) {
        if (!l) return s;
        s = fold(s, graph(l->_parent));
        s = foldDrawable(s, l->getDrawable());
        if (l->_modelview.valid()) s = foldMatrix(s, *l->_modelview);
        if (l->_projection.valid()) s = foldMatrix(s, *l->_projection);
        return s;
    }
    // Leaves may hang on the state graphs or, once sorted by depth, in the bin's own leaf list, so
    // both are read. Their order counts, since blending depends on it.
    uint64_t bin(uint64_t s, const osgUtil::RenderBin& b) {
        s = fold(s, b.getBinNum());
        for (const osgUtil::StateGraph* g : b.getStateGraphList())
            for (const osg::ref_ptr<osgUtil::RenderLeaf>& l : g->_leaves) s = leaf(s, l.get());
        for (const osgUtil::RenderLeaf* l : b.getRenderLeafList()) s = leaf(s, l);
        for (const auto& [number, child] : b.getRenderBinList())
            if (child.valid()) s = bin(s, *child);
        return s;
    }
    // Follows drawing order: pre-render stages, the stage's own bin (a RenderStage is a
    // RenderBin), then post-render stages.
    uint64_t stage(uint64_t s, const osgUtil::RenderStage& st) {
        for (const auto& [order, pre] : st.getPreRenderList())
            if (pre.valid()) s = stage(s, *pre);
        s = bin(s, st);
        for (const auto& [order, post] : st.getPostRenderList())
            if (post.valid()) s = stage(s, *post);
        return s;
    }
};

}  // namespace

// Chains: folding two pieces in turn equals folding their joined bytes, and size 0 returns the
// signature unchanged.
uint64_t foldSignature(uint64_t signature, const void* data, size_t size) {
    const auto* bytes = static_cast<const unsigned char*>(data);
    for (size_t i = 0; i < size; ++i) signature = (signature ^ bytes[i]) * kFnvPrime;
    return signature;
}

uint64_t foldMatrix(uint64_t signature, const osg::Matrixd& m) {
    osg::Matrixf f(m);
    // Needed because the bytes are hashed: -0 has its sign bit set, though it compares equal to 0.
    for (int i = 0; i < 16; ++i) f.ptr()[i] += 0.0f;  // -0 and 0 alike
    return foldSignature(signature, f.ptr(), sizeof(float) * 16);
}

// Call it after the pass is culled, when the bins are filled. The folder lives for one call, as
// the graphs cached by address may hold other state after the next cull.
uint64_t renderPassSignature(const osgUtil::RenderStage& stage, const std::vector<std::string>& leftOutUniforms) {
    StageFolder folder{leftOutUniforms, {}};
    return folder.stage(kFnvOffset, stage);
}

}  // namespace KST
