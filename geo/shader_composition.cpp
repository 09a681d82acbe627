// Shader composition: VirtualProgram entries, their merge along the state
// stack, the generated main() of each stage and the program caches.
//
// Sections
//   1. Entries of one VirtualProgram
//   2. Merging a chain and generating the mains
//   3. Program and shader caches
//   4. Applying at draw time
#include "geo/geo.h"

#include <osg/Drawable>
#include <osg/GLExtensions>
#include <osg/Notify>
#include <osg/observer_ptr>
#include <osg/Program>
#include <osg/State>
#include <osg/StateSet>

#include <algorithm>
#include <array>
#include <cstdio>
#include <iterator>

namespace geo {

namespace {

// Every change of any VirtualProgram takes a fresh number, so a (program,
// revision) pair never names two different sets of entries, even when an
// address is reused.
uint64_t nextRevision() {
    // The first number handed out is 1. The counter is shared by all VirtualPrograms and is
    // atomic, since they may be changed from different threads.
    static std::atomic<uint64_t> counter{0};
    return ++counter;
}

constexpr size_t kMaxChainPrograms = 32;  // deeper stacks keep the innermost ones
constexpr size_t kMaxCachedChains = 8;    // chains remembered per VirtualProgram

// The stage of each function location (tessellation and geometry functions
// are stored but not linked).
constexpr osg::Shader::Type kLocationStage[] = {
    osg::Shader::VERTEX,      osg::Shader::VERTEX,   osg::Shader::VERTEX,
    osg::Shader::TESSCONTROL, osg::Shader::TESSEVALUATION, osg::Shader::GEOMETRY,
    osg::Shader::FRAGMENT,    osg::Shader::FRAGMENT, osg::Shader::FRAGMENT,
};
// The table is indexed directly by FunctionLocation, so a new location needs a row at the matching
// position.
static_assert(sizeof(kLocationStage) / sizeof(kLocationStage[0]) == ShaderComp::LOCATION_FRAGMENT_OUTPUT + 1,
              "one stage per function location");

bool isLinkedLocation(ShaderComp::FunctionLocation loc) {
    return kLocationStage[loc] == osg::Shader::VERTEX || kLocationStage[loc] == osg::Shader::FRAGMENT;
}

}  // namespace

// ---- 1. Entries ---------------------------------------------------------------

VirtualProgram::VirtualProgram() : revision_(nextRevision()) {}

// The copy takes the entries and the inherit flag but not the cached chains, which are keyed by
// the address of the source object. The source is locked because it may be edited while it is
// copied.
VirtualProgram::VirtualProgram(const VirtualProgram& rhs, const osg::CopyOp& copyop)
    : osg::StateAttribute(rhs, copyop), revision_(nextRevision()) {
    std::lock_guard<std::mutex> lock(rhs.mutex_);
    entries_ = rhs.entries_;
    inherit_ = rhs.inherit_;
}

int VirtualProgram::compare(const osg::StateAttribute& sa) const {
    // The macro declares rhs and has already returned for the same object and for attributes of
    // another type, so only two distinct VirtualPrograms reach the address comparison.
    COMPARE_StateAttribute_Types(VirtualProgram, sa)
    // Distinct objects stay distinct: their entries may change at any time.
    return this < &rhs ? -1 : 1;
}

// A VirtualProgram sits in the same attribute slot as a plain osg::Program, so the cast gives null
// when the state set holds one of those.
VirtualProgram* VirtualProgram::get(osg::StateSet* stateSet) {
    return stateSet ? dynamic_cast<VirtualProgram*>(stateSet->getAttribute(osg::StateAttribute::PROGRAM)) : nullptr;
}

const VirtualProgram* VirtualProgram::get(const osg::StateSet* stateSet) {
    return stateSet ? dynamic_cast<const VirtualProgram*>(stateSet->getAttribute(osg::StateAttribute::PROGRAM))
                    : nullptr;
}

// If the slot holds a plain osg::Program, get returns null and the new VirtualProgram takes its
// place.
VirtualProgram* VirtualProgram::getOrCreate(osg::StateSet* stateSet) {
    if (!stateSet) return nullptr;
    VirtualProgram* vp = get(stateSet);
    if (!vp) {
        vp = new VirtualProgram;
        stateSet->setAttributeAndModes(vp, osg::StateAttribute::ON);
    }
    return vp;
}

// Functions and library shaders share one set of names, so an entry replaces any earlier one of
// that name, whichever kind it was. The new revision is what makes cached chains containing this
// program miss at the next draw.
void VirtualProgram::setEntry(const std::string& name, Entry entry) {
    std::lock_guard<std::mutex> lock(mutex_);
    entries_[name] = std::move(entry);
    revision_ = nextRevision();
}

// An empty name or a location outside the enum is ignored without a message. An empty source is
// accepted and has a use: the entry replaces an inherited function of the same name in the merge
// but is itself not linked, which switches that function off below this point.
void VirtualProgram::setFunction(const std::string& name, const std::string& source,
                                 ShaderComp::FunctionLocation location, float order) {
    if (name.empty() || location < ShaderComp::LOCATION_VERTEX_MODEL ||
        location > ShaderComp::LOCATION_FRAGMENT_OUTPUT)
        return;
    setEntry(name, Entry{source, location, order, kLocationStage[location], true});
}

void VirtualProgram::setShader(const std::string& name, const std::string& source, osg::Shader::Type type) {
    if (name.empty() || type == osg::Shader::UNDEFINED) return;
    // The location and order are only fillers here: with isFunction false, the entry is linked by
    // its type and gets no call in a generated main.
    setEntry(name, Entry{source, ShaderComp::LOCATION_VERTEX_MODEL, 0.0f, type, false});
}

// Erases functions as well as library shaders. An unknown name keeps the revision, so cached
// programs stay valid.
bool VirtualProgram::removeShader(const std::string& name) {
    std::lock_guard<std::mutex> lock(mutex_);
    if (entries_.erase(name) == 0) return false;
    revision_ = nextRevision();
    return true;
}

bool VirtualProgram::hasFunction(const std::string& name) const {
    std::lock_guard<std::mutex> lock(mutex_);
    auto it = entries_.find(name);
    return it != entries_.end() && it->second.isFunction;
}

bool VirtualProgram::hasShader(const std::string& name) const {
    std::lock_guard<std::mutex> lock(mutex_);
    return entries_.count(name) != 0;
}

// The map yields names in alphabetical order and the stable sort keeps that for equal orders,
// which matches the tie rule of callOrder. Unlike callOrder, this also lists functions with an
// empty source and those of stages that are not linked.
std::vector<std::string> VirtualProgram::getFunctionNames(ShaderComp::FunctionLocation location) const {
    std::vector<std::pair<float, std::string>> found;
    {
        std::lock_guard<std::mutex> lock(mutex_);
        for (const auto& [name, e] : entries_)
            if (e.isFunction && e.location == location) found.emplace_back(e.order, name);
    }
    std::stable_sort(found.begin(), found.end(),
                     [](const auto& a, const auto& b) { return a.first < b.first; });
    std::vector<std::string> names;
    for (auto& f : found) names.push_back(std::move(f.second));
    return names;
}

void VirtualProgram::setInheritShaders(bool inherit) {
    std::lock_guard<std::mutex> lock(mutex_);
    // Setting the same value again must not take a new revision, or each such call would force the
    // chains to be merged anew.
    if (inherit_ == inherit) return;
    inherit_ = inherit;
    revision_ = nextRevision();
}

bool VirtualProgram::getInheritShaders() const {
    std::lock_guard<std::mutex> lock(mutex_);
    return inherit_;
}

// ---- 2. Merging and the generated mains ----------------------------------------

namespace {

using MergedEntries = std::map<std::string, VirtualProgram::Entry>;

// The name points at a key of the merged map, so the map must outlive the slots and keep its
// entries while they are in use.
struct CallSlot {
    ShaderComp::FunctionLocation location;
    float order;
    const std::string* name;
};

// The functions that are linked, by location, then order, then name.
std::vector<CallSlot> callOrder(const MergedEntries& merged) {
    std::vector<CallSlot> calls;
    for (const auto& [name, e] : merged)
        if (e.isFunction && !e.source.empty() && isLinkedLocation(e.location))
            calls.push_back({e.location, e.order, &name});
    // The name as last criterion makes the order complete, so equal sets of functions give
    // identical main() text and can share one cached shader.
    std::sort(calls.begin(), calls.end(), [](const CallSlot& a, const CallSlot& b) {
        if (a.location != b.location) return a.location < b.location;
        if (a.order != b.order) return a.order < b.order;
        return *a.name < *b.name;
    });
    return calls;
}

void appendCalls(std::string& out, const std::vector<CallSlot>& calls, ShaderComp::FunctionLocation loc,
                 const char* argument) {
    for (const CallSlot& c : calls)
        if (c.location == loc) out += "    " + *c.name + "(" + argument + ");\n";
}

bool hasCalls(const std::vector<CallSlot>& calls, ShaderComp::FunctionLocation loc) {
    return std::any_of(calls.begin(), calls.end(), [loc](const CallSlot& c) { return c.location == loc; });
}

void appendPrototypes(std::string& out, const std::vector<CallSlot>& calls, osg::Shader::Type stage,
                      const char* parameter) {
    for (const CallSlot& c : calls)
        if (kLocationStage[c.location] == stage) out += "void " + *c.name + "(" + parameter + ");\n";
}

// The vp_ variables are plain globals, which GLSL shares between the shader objects of one stage;
// a function reads or changes them by declaring the same global in its own source. vp_StageColor
// then carries the final vp_Color to the fragment stage.
std::string vertexMainSource(const std::vector<CallSlot>& calls) {
    std::string s =
        "#version 330 compatibility\n"
        "vec3 vp_Normal;\n"
        "vec4 vp_Color;\n"
        "out vec4 vp_StageColor;\n";
    appendPrototypes(s, calls, osg::Shader::VERTEX, "inout vec4 vertex");
    s += "void main()\n{\n"
         "    vp_Normal = gl_Normal;\n"
         "    vp_Color = gl_Color;\n"
         "    vec4 vertex = gl_Vertex;\n";
    appendCalls(s, calls, ShaderComp::LOCATION_VERTEX_MODEL, "vertex");
    // View functions need the vertex in eye space, so the transform is split in two around them.
    // Without any, one multiplication by the combined matrix goes straight from model to clip
    // space. Clip functions see clip coordinates either way.
    if (hasCalls(calls, ShaderComp::LOCATION_VERTEX_VIEW)) {
        s += "    vertex = gl_ModelViewMatrix * vertex;\n";
        appendCalls(s, calls, ShaderComp::LOCATION_VERTEX_VIEW, "vertex");
        s += "    vertex = gl_ProjectionMatrix * vertex;\n";
    } else {
        s += "    vertex = gl_ModelViewProjectionMatrix * vertex;\n";
    }
    appendCalls(s, calls, ShaderComp::LOCATION_VERTEX_CLIP, "vertex");
    s += "    gl_Position = vertex;\n"
         "    vp_StageColor = vp_Color;\n"
         "}\n";
    return s;
}

// All three locations work on the same color variable in this fixed sequence, so an output
// function sees what coloring and lighting made of it. The order value ranks functions only within
// one location.
std::string fragmentMainSource(const std::vector<CallSlot>& calls) {
    std::string s =
        "#version 330 compatibility\n"
        "vec4 vp_Color;\n"
        "in vec4 vp_StageColor;\n";
    appendPrototypes(s, calls, osg::Shader::FRAGMENT, "inout vec4 color");
    s += "void main()\n{\n"
         "    vp_Color = vp_StageColor;\n"
         "    vec4 color = vp_Color;\n";
    appendCalls(s, calls, ShaderComp::LOCATION_FRAGMENT_COLORING, "color");
    appendCalls(s, calls, ShaderComp::LOCATION_FRAGMENT_LIGHTING, "color");
    appendCalls(s, calls, ShaderComp::LOCATION_FRAGMENT_OUTPUT, "color");
    s += "    gl_FragColor = color;\n"
         "}\n";
    return s;
}

// What is linked: non-empty library shaders of any stage and non-empty
// functions of the vertex and fragment stages.
bool isLinked(const VirtualProgram::Entry& e) {
    return !e.source.empty() && (!e.isFunction || isLinkedLocation(e.location));
}

// The text that identifies a merged set for the program cache.
std::string cacheKey(const MergedEntries& merged) {
    std::string key;
    for (const auto& [name, e] : merged) {
        if (!isLinked(e)) continue;
        char head[96];
        // %a writes the order exactly, so two close values that would look alike in decimal still
        // give different keys. Names and orders belong in the key because they shape the generated
        // calls, not just the linked sources.
        std::snprintf(head, sizeof head, "|%d|%d|%a|%d|", int(e.isFunction), int(e.location), double(e.order),
                      int(e.type));
        key += name;
        key += head;
        // The length in front of the source marks where it ends, so source text that happens to
        // look like a key header cannot be taken for the next entry.
        key += std::to_string(e.source.size());
        key += ':';
        key += e.source;
    }
    return key;
}

// ---- 3. Program and shader caches ------------------------------------------------

// The caches hold their objects weakly: a program or shader lives as long as
// a VirtualProgram uses it, so the OpenGL objects of a closed context are not
// handed to a later context that gets the same context ID.
template <class Key, class T, class Make>
osg::ref_ptr<T> findOrMake(std::map<Key, osg::observer_ptr<T>>& cache, const Key& key, Make make) {
    // The caller must hold the mutex that guards the cache; it stays held while make runs. Locking
    // the observer takes a real reference, so the object cannot go away between the test and the
    // return.
    osg::ref_ptr<T> found;
    auto it = cache.find(key);
    if (it != cache.end() && it->second.lock(found)) return found;
    for (auto e = cache.begin(); e != cache.end();) {  // forget what has gone
        osg::ref_ptr<T> alive;
        e = e->second.lock(alive) ? std::next(e) : cache.erase(e);
    }
    found = make();
    // The sweep may have erased the expired entry that the iterator pointed to, so the new object
    // is stored through its key.
    cache[key] = found;
    return found;
}

// The name is not part of the key: entries with the same stage and source share one shader object,
// which keeps the name of whichever came first.
osg::ref_ptr<osg::Shader> cachedShader(osg::Shader::Type type, const std::string& source, const std::string& name) {
    static std::mutex mutex;
    static std::map<std::pair<int, std::string>, osg::observer_ptr<osg::Shader>> shaders;
    std::lock_guard<std::mutex> lock(mutex);
    return findOrMake(shaders, std::make_pair(int(type), source), [&] {
        osg::ref_ptr<osg::Shader> shader = new osg::Shader(type, source);
        shader->setName(name);
        return shader;
    });
}

// Returns null when nothing in the set is linked. Otherwise both mains are generated, even if all
// functions belong to one stage; the other stage then just passes its values through. The program
// mutex is held while cachedShader takes its own, so code under the shader mutex must not call
// back into this function.
osg::ref_ptr<osg::Program> linkMerged(const MergedEntries& merged) {
    const std::string key = cacheKey(merged);
    if (key.empty()) return nullptr;
    static std::mutex mutex;
    static std::map<std::string, osg::observer_ptr<osg::Program>> programs;
    std::lock_guard<std::mutex> lock(mutex);
    return findOrMake(programs, key, [&] {
        osg::ref_ptr<osg::Program> program = new osg::Program;
        program->setName("geo::VirtualProgram");
        for (const auto& [name, e] : merged)
            if (isLinked(e)) program->addShader(cachedShader(e.type, e.source, name).get());
        const std::vector<CallSlot> calls = callOrder(merged);
        program->addShader(cachedShader(osg::Shader::VERTEX, vertexMainSource(calls), "geo_vertex_main").get());
        program->addShader(cachedShader(osg::Shader::FRAGMENT, fragmentMainSource(calls), "geo_fragment_main").get());
        return program;
    });
}

// Removes the entries whose shader objects did not compile in this context.
void dropUncompiled(MergedEntries& merged, osg::State& state) {
    for (auto it = merged.begin(); it != merged.end();) {
        const VirtualProgram::Entry& e = it->second;
        bool broken = false;
        if (isLinked(e)) {
            // This relies on the cache returning the very objects that were just compiled. They
            // stay alive through the failed program, which the caller must still hold; a newly
            // made shader would have no compile result to judge by.
            osg::Shader::PerContextShader* pcs = cachedShader(e.type, e.source, it->first)->getPCS(state);
            broken = pcs && !pcs->isCompiled();
        }
        if (broken) {
            OSG_WARN << "geo::VirtualProgram: leaving out \"" << it->first << "\", which does not compile" << std::endl;
            it = merged.erase(it);
        } else {
            ++it;
        }
    }
}

// Merges the entries of a chain (root first): the innermost program that does
// not inherit starts the merge, and later programs replace names.
MergedEntries mergeChain(const VirtualProgram* const* chain, size_t n) {
    size_t first = 0;
    // The search runs from the innermost program outwards. For a chain A, B, C where only B does
    // not inherit, it stops at index 1, so B and then C are merged and A is left out. If all
    // inherit, the merge starts at the root.
    for (size_t i = n; i-- > 0;)
        if (!chain[i]->getInheritShaders()) {
            first = i;
            break;
        }
    MergedEntries merged;
    for (size_t i = first; i < n; ++i) chain[i]->copyEntriesInto(merged);
    return merged;
}

}  // namespace

void VirtualProgram::copyEntriesInto(std::map<std::string, Entry>& merged) const {
    std::lock_guard<std::mutex> lock(mutex_);
    for (const auto& [name, e] : entries_) merged[name] = e;
}

// Gives the program for a chain without drawing. Null items are skipped, and the result is null if
// nothing is left to link. The chain is not cut to kMaxChainPrograms as it is in apply.
osg::ref_ptr<osg::Program> VirtualProgram::programFor(const std::vector<const VirtualProgram*>& chain) {
    std::vector<const VirtualProgram*> present;
    for (const VirtualProgram* vp : chain)
        if (vp) present.push_back(vp);
    return linkMerged(mergeChain(present.data(), present.size()));
}

// The path runs from the root down, which is the order the merge needs for inner entries to win.
// Nodes without a VirtualProgram add a null that programFor drops.
osg::ref_ptr<osg::Program> VirtualProgram::programForPath(const osg::NodePath& path) {
    std::vector<const VirtualProgram*> chain;
    for (const osg::Node* node : path)
        if (node) chain.push_back(get(node->getStateSet()));
    return programFor(chain);
}

// ---- 4. Applying at draw time ------------------------------------------------------

void VirtualProgram::apply(osg::State& state) const {
    // The stack holds the programs of the parent state sets; a drawable's own
    // state set is applied without being pushed, so this one may be missing.
    std::array<const VirtualProgram*, kMaxChainPrograms> chain;
    std::array<uint64_t, kMaxChainPrograms> revisions;
    size_t n = 0;
    auto push = [&](const VirtualProgram* vp) {
        // A full array drops its outermost program and shifts the rest down: with 33 programs on
        // the stack, the first is lost and the last 32 remain in order.
        if (n == chain.size()) {
            std::move(chain.begin() + 1, chain.end(), chain.begin());
            --n;
        }
        chain[n++] = vp;
    };
    for (const auto& entry : state.getAttributeVec(this))
        if (const auto* vp = dynamic_cast<const VirtualProgram*>(entry.first)) push(vp);
    if (n == 0 || chain[n - 1] != this) push(this);
    // Revisions are read before the entries are merged. If an entry changes in between, the
    // program is filed under the older number, and the next draw finds a different one and merges
    // again.
    for (size_t i = 0; i < n; ++i) revisions[i] = chain[i]->revision_;

    // Held to the end because cp refers into chainCache_, which another thread drawing with this
    // same object could otherwise reallocate or shorten. The merge takes the mutex_ of each
    // program in turn under this lock, so no code may take the two the other way round.
    std::lock_guard<std::mutex> lock(cacheMutex_);
    ChainProgram& cp = chainProgram(chain.data(), revisions.data(), n);
    if (cp.program) {
        cp.program->apply(state);
        if (!state.getLastAppliedProgramObject() && !cp.linkChecked) {
            // The link failed: leave out what did not compile, once per chain.
            cp.linkChecked = true;
            // The second merge leaves out the entries that broke, and linkMerged then writes mains
            // without calls to them. The smaller set has a key of its own, so it does not disturb
            // the program cached for the full set.
            MergedEntries merged = mergeChain(chain.data(), n);
            dropUncompiled(merged, state);
            cp.program = linkMerged(merged);
            if (cp.program) cp.program->apply(state);
        }
    }
    if (!cp.program || !state.getLastAppliedProgramObject()) {
        // Nothing to link, or nothing that links: the fixed-function pipeline,
        // as for an empty osg::Program.
        state.get<osg::GLExtensions>()->glUseProgram(0);
        state.setLastAppliedProgramObject(nullptr);
    }
}

// The caller must hold cacheMutex_, and the reference is valid only until the next call that adds
// or evicts a chain. A hit needs the same programs in the same order at the same revisions.
VirtualProgram::ChainProgram& VirtualProgram::chainProgram(const VirtualProgram* const* chain,
                                                           const uint64_t* revisions, size_t n) const {
    for (ChainProgram& cp : chainCache_) {
        if (cp.chain.size() != n) continue;
        bool same = true;
        for (size_t i = 0; i < n && same; ++i) same = cp.chain[i].first == chain[i] && cp.chain[i].second == revisions[i];
        if (same) return cp;
    }
    // Chains leave in the order they were added, not by last use, so a chain drawn in each frame
    // can be evicted and must then be merged again.
    if (chainCache_.size() == kMaxCachedChains) chainCache_.erase(chainCache_.begin());
    ChainProgram cp;
    for (size_t i = 0; i < n; ++i) cp.chain.emplace_back(chain[i], revisions[i]);
    cp.program = linkMerged(mergeChain(chain, n));
    chainCache_.push_back(std::move(cp));
    return chainCache_.back();
}

void VirtualProgram::resizeGLObjectBuffers(unsigned maxSize) {
    std::lock_guard<std::mutex> lock(cacheMutex_);
    for (ChainProgram& cp : chainCache_)
        if (cp.program) cp.program->resizeGLObjectBuffers(maxSize);
}

// The linked programs hang on this cache and not on a state set, so the call has to be passed on
// to each. The cache entries stay, as the programs can build their OpenGL objects again when next
// applied.
void VirtualProgram::releaseGLObjects(osg::State* state) const {
    std::lock_guard<std::mutex> lock(cacheMutex_);
    for (const ChainProgram& cp : chainCache_)
        if (cp.program) cp.program->releaseGLObjects(state);
}

}  // namespace geo
