// ocean_fft_pipeline.cpp: the wave spectrum textures, the slope-variance
// table and the 17 FFT passes (init, 8 along x, 8 along y) of the ocean.
#include <osg/AlphaFunc>
#include <osg/BlendFunc>
#include <osg/Geode>
#include <osg/Geometry>
#include <osg/Group>
#include <osg/Image>
#include <osg/Program>
#include <osgUtil/CullVisitor>

#include <algorithm>
#include <mutex>
#include <thread>
#include <utility>

#include "globe/earth.h"
#include "globe/scene.h"
#include "sky/ocean/nodes/ocean_nodes.h"
#include "sky/ocean/nodes/ocean_nodes_internal.h"

namespace KST {
namespace {

constexpr double kTwoPi = 6.2831853;
constexpr int kTargetCount = 5;
constexpr unsigned kRgba16f = 0x881A;  // GL_RGBA16F_ARB

// A full-screen quad: corner (-1, -1, 0), sides (2, 0, 0) and (0, 2, 0), texture coordinates 0..1.
osg::ref_ptr<osg::Geode> fullScreenQuadGeode() {
    osg::ref_ptr<osg::Geode> geode = new osg::Geode;
    geode->addDrawable(osg::createTexturedQuadGeometry(osg::Vec3(-1, -1, 0), osg::Vec3(2, 0, 0), osg::Vec3(0, 2, 0)));
    return geode;
}

// Alpha test and blending off and protected: the passes write raw numbers.
void disableBlending(osg::StateSet* ss) {
    const auto off = osg::StateAttribute::OFF | osg::StateAttribute::PROTECTED;
    ss->setMode(GL_ALPHA_TEST, off);
    ss->setMode(GL_BLEND, off);
}

osg::ref_ptr<osg::Texture2D> floatTexture2D(int width, int height) {
    osg::ref_ptr<osg::Texture2D> t = new osg::Texture2D;
    t->setTextureSize(width, height);
    t->setResizeNonPowerOfTwoHint(false);
    t->setInternalFormat(kRgba16f);
    t->setSourceFormat(GL_RGBA);
    t->setSourceType(GL_FLOAT);
    return t;
}

osg::ref_ptr<osg::Image> floatImage(int s, int t, int r) {
    osg::ref_ptr<osg::Image> image = new osg::Image;
    image->allocateImage(s, t, r, GL_RGBA, GL_FLOAT, 1);
    image->setInternalTextureFormat(kRgba16f);
    std::fill_n(reinterpret_cast<float*>(image->data()), size_t(4) * s * t * r, 0.0f);
    return image;
}

void bindSpectra(osg::StateSet* ss, osg::Texture2D* spectrum12, osg::Texture2D* spectrum34, const Ocean& ocean) {
    ss->setTextureAttributeAndModes(0, spectrum12, osg::StateAttribute::ON);
    ss->setTextureAttributeAndModes(1, spectrum34, osg::StateAttribute::ON);
    ss->addUniform(new osg::Uniform("spectrum_1_2_Sampler", 0));
    ss->addUniform(new osg::Uniform("spectrum_3_4_Sampler", 1));
    ss->addUniform(new osg::Uniform("FFT_SIZE", float(ocean.fftSize)));
}

}  // namespace

OceanWaveParameters oceanWaveParameters(const Ocean& ocean) {
    OceanWaveParameters p;
    p.fftPasses = ocean.fftPasses;
    p.fftSize = ocean.fftSize;
    p.slopeVarianceSize = ocean.slopeVarianceSize;
    std::copy(ocean.gridSizes, ocean.gridSizes + 4, p.gridSizes);
    p.windSpeed = ocean.windSpeed;
    p.inverseWaveAge = ocean.omega;
    p.oneWayWaves = ocean.propagate;
    p.amplitude = ocean.amplitude;
    p.minPhaseSpeed = ocean.cm;
    p.capillaryWavenumber = ocean.km;
    return p;
}

// ---- Spectrum and slope variance ---------------------------------------------------------

osg::ref_ptr<osg::Texture2D> createSpectrumTexture(const Ocean& ocean) {
    osg::ref_ptr<osg::Texture2D> t = floatTexture2D(ocean.fftSize, ocean.fftSize);
    t->setImage(floatImage(ocean.fftSize, ocean.fftSize, 1));
    t->setFilter(osg::Texture::MIN_FILTER, osg::Texture::NEAREST);
    t->setFilter(osg::Texture::MAG_FILTER, osg::Texture::NEAREST);
    t->setWrap(osg::Texture::WRAP_S, osg::Texture::REPEAT);
    t->setWrap(osg::Texture::WRAP_T, osg::Texture::REPEAT);
    return t;
}

osg::ref_ptr<osg::Texture3D> createSlopeVarianceTexture(const Ocean& ocean) {
    const int n = ocean.slopeVarianceSize;
    osg::ref_ptr<osg::Texture3D> t = new osg::Texture3D;
    t->setImage(floatImage(n, n, n));
    t->setTextureSize(n, n, n);
    t->setResizeNonPowerOfTwoHint(false);
    t->setInternalFormat(kRgba16f);
    t->setSourceFormat(GL_RGBA);
    t->setSourceType(GL_FLOAT);
    t->setFilter(osg::Texture::MIN_FILTER, osg::Texture::LINEAR);
    t->setFilter(osg::Texture::MAG_FILTER, osg::Texture::LINEAR);
    t->setWrap(osg::Texture::WRAP_S, osg::Texture::CLAMP_TO_EDGE);
    t->setWrap(osg::Texture::WRAP_T, osg::Texture::CLAMP_TO_EDGE);
    t->setWrap(osg::Texture::WRAP_R, osg::Texture::CLAMP_TO_EDGE);
    return t;
}

namespace {

// Worker threads summing the table: a few layers each, leaving cores to the UI thread.
int slopeVarianceWorkers(int layers) {
    const int cores = int(std::thread::hardware_concurrency());
    return std::clamp(cores / 2, 1, std::min(layers, 5));
}

bool sameSea(const OceanWaveParameters& a, const OceanWaveParameters& b) {
    return a.fftPasses == b.fftPasses && a.fftSize == b.fftSize && a.slopeVarianceSize == b.slopeVarianceSize &&
           std::equal(a.gridSizes, a.gridSizes + 4, b.gridSizes) && a.windSpeed == b.windSpeed &&
           a.inverseWaveAge == b.inverseWaveAge && a.oneWayWaves == b.oneWayWaves && a.amplitude == b.amplitude &&
           a.minPhaseSpeed == b.minPhaseSpeed && a.capillaryWavenumber == b.capillaryWavenumber;
}

// The spectra, then the table's layers summed from them on several threads.
OceanTables computeOceanTables(const OceanWaveParameters& p) {
    OceanTables t;
    const size_t texels = size_t(4) * p.fftSize * p.fftSize;
    t.spectrum12.assign(texels, 0.0f);
    t.spectrum34.assign(texels, 0.0f);
    {
        // One generator for the process: two seas draw their phases one after the other.
        static std::mutex generatorMutex;
        std::lock_guard<std::mutex> lock(generatorMutex);
        generateWaveSpectrum(p, t.spectrum12.data(), t.spectrum34.data());
    }
    t.delta = computeSlopeVarianceDelta(p, t.spectrum12.data(), t.spectrum34.data());
    const std::vector<FilteredWave> waves = slopeVarianceWaves(p, t.spectrum12.data(), t.spectrum34.data());
    const int n = p.slopeVarianceSize, workers = slopeVarianceWorkers(n);
    t.layers.assign(size_t(4) * n * n * n, 0.0f);
    auto sumLayers = [&t, &waves, n, workers](int w) {
        for (int c = w; c < n; c += workers)
            slopeVarianceLayer(n, waves, t.delta, c, t.layers.data() + size_t(4) * n * n * c);
    };
    std::vector<std::future<void>> work;
    for (int w = 1; w < workers; ++w) work.push_back(std::async(std::launch::async | std::launch::deferred, sumLayers, w));
    sumLayers(0);
    for (auto& f : work) f.get();
    return t;
}

OceanTablesFuture startOceanTables(const OceanWaveParameters& p) {
    return std::async(std::launch::async, [p] { return std::make_shared<const OceanTables>(computeOceanTables(p)); })
        .share();
}

// The first sea's tables, started before any ocean exists.
std::mutex aheadMutex;
bool aheadStarted = false;
OceanWaveParameters aheadSea;
OceanTablesFuture aheadTables;

}  // namespace

void startOceanTablesAhead() {
    std::lock_guard<std::mutex> lock(aheadMutex);
    if (aheadStarted) return;
    aheadStarted = true;
    osg::ref_ptr<Ocean> sea = new Ocean;
    aheadSea = oceanWaveParameters(*sea);
    aheadTables = startOceanTables(aheadSea);
}

OceanTablesAhead oceanTablesAheadState() {
    std::lock_guard<std::mutex> lock(aheadMutex);
    if (!aheadStarted) return OceanTablesAhead::NotStarted;
    return aheadTables.valid() ? OceanTablesAhead::Waiting : OceanTablesAhead::Taken;
}

OceanTablesFuture takeOceanTables(const OceanWaveParameters& p) {
    std::unique_lock<std::mutex> lock(aheadMutex);
    if (aheadTables.valid() && sameSea(aheadSea, p)) return std::exchange(aheadTables, OceanTablesFuture());
    lock.unlock();
    return startOceanTables(p);
}

SlopeVarianceCallback::SlopeVarianceCallback(osg::Texture3D* table, const OceanWaveParameters& p,
                                             osg::Image* spectrum12, osg::Image* spectrum34)
    : image_(table->getImage()), spectrum12_(spectrum12), spectrum34_(spectrum34), tables_(takeOceanTables(p)) {}

SlopeVarianceCallback::~SlopeVarianceCallback() {
    if (tables_.valid()) tables_.wait();
}

namespace {
// The numbers into an image of exactly their size.
void fillImage(osg::Image* image, const std::vector<float>& values) {
    if (!image || image->getTotalSizeInBytes() != values.size() * sizeof(float)) return;
    std::copy(values.begin(), values.end(), reinterpret_cast<float*>(image->data()));
    image->dirty();
}
}  // namespace

void SlopeVarianceCallback::finish() {
    const std::shared_ptr<const OceanTables> tables = tables_.get();
    tables_ = OceanTablesFuture();
    delta = tables->delta;
    fillImage(spectrum12_.get(), tables->spectrum12);
    fillImage(spectrum34_.get(), tables->spectrum34);
    fillImage(image_.get(), tables->layers);
}

void SlopeVarianceCallback::operator()(osg::Node* node, osg::NodeVisitor* nv) {
    if (done) return;
    done = true;
    finish();
    traverse(node, nv);
}

osg::ref_ptr<osg::Group> createSlopeVariancePass(const Ocean& ocean, osg::Texture3D* table,
                                                 osg::Texture2D* spectrum12, osg::Texture2D* spectrum34) {
    osg::ref_ptr<osg::Group> group = new osg::Group;
    group->setCullCallback(
        new SlopeVarianceCallback(table, oceanWaveParameters(ocean), spectrum12->getImage(), spectrum34->getImage()));
    return group;
}

// ---- FFT passes --------------------------------------------------------------------------

osg::ref_ptr<osg::Texture2D> createFftTargetTexture(const Ocean& ocean, bool mipmapped) {
    osg::ref_ptr<osg::Texture2D> t = floatTexture2D(ocean.fftSize, ocean.fftSize);
    t->setFilter(osg::Texture::MIN_FILTER, mipmapped ? osg::Texture::LINEAR_MIPMAP_LINEAR : osg::Texture::LINEAR);
    t->setFilter(osg::Texture::MAG_FILTER, osg::Texture::LINEAR);
    t->setWrap(osg::Texture::WRAP_S, osg::Texture::REPEAT);
    t->setWrap(osg::Texture::WRAP_T, osg::Texture::REPEAT);
    return t;
}

osg::ref_ptr<osg::Texture2D> createButterflyTexture(const Ocean& ocean) {
    const int n = ocean.fftSize, passes = ocean.fftPasses;
    osg::ref_ptr<osg::Texture2D> t = floatTexture2D(n, passes);
    osg::ref_ptr<osg::Image> image = floatImage(n, passes, 1);
    const std::vector<float> table = makeButterflyTable(n, passes);
    std::copy(table.begin(), table.end(), reinterpret_cast<float*>(image->data()));
    t->setImage(image.get());
    t->setFilter(osg::Texture::MIN_FILTER, osg::Texture::NEAREST);
    t->setFilter(osg::Texture::MAG_FILTER, osg::Texture::NEAREST);
    t->setWrap(osg::Texture::WRAP_S, osg::Texture::CLAMP_TO_EDGE);
    t->setWrap(osg::Texture::WRAP_T, osg::Texture::CLAMP_TO_EDGE);
    return t;
}

osg::ref_ptr<osg::Camera> createFftPassCamera(osg::ref_ptr<osg::Texture2D> targets[5], osg::Program* program,
                                              bool mipmaps) {
    osg::ref_ptr<osg::Camera> camera = new osg::Camera;
    camera->setReferenceFrame(osg::Transform::ABSOLUTE_RF);
    // One quad over the whole target: the pass needs no depth buffer (the
    // driver's would be a quarter of a megabyte for each of the 17 passes).
    camera->setClearMask(GL_COLOR_BUFFER_BIT);
    camera->setImplicitBufferAttachmentMask(0, 0);
    camera->setClearColor(osg::Vec4(0, 0, 0, 0));
    camera->setComputeNearFarMode(osg::CullSettings::DO_NOT_COMPUTE_NEAR_FAR);
    camera->setViewport(0, 0, targets[0]->getTextureWidth(), targets[0]->getTextureHeight());
    camera->setRenderOrder(osg::Camera::PRE_RENDER, 0);
    camera->setRenderTargetImplementation(osg::Camera::FRAME_BUFFER_OBJECT);
    for (int i = 0; i < kTargetCount; ++i)
        camera->attach(osg::Camera::BufferComponent(osg::Camera::COLOR_BUFFER0 + i), targets[i].get(), 0, 0, mipmaps);
    osg::ref_ptr<osg::Geode> geode = fullScreenQuadGeode();
    geode->getOrCreateStateSet()->setAttributeAndModes(program, osg::StateAttribute::ON);
    camera->addChild(geode.get());
    return camera;
}

InitCallback::InitCallback(osg::StateSet* stateSet, Earth* earth) : earth(earth), time(new osg::Uniform("t", 0.0f)) {
    if (stateSet) stateSet->addUniform(time.get());
}

void InitCallback::operator()(osg::Node* node, osg::NodeVisitor* nv) {
    double t = earth ? earth->getSimulationTime() : 0.0;
    if (t == 0.0) t = nextFallbackTime();
    time->set(float(t));
    traverse(node, nv);
}

void FftPassGate::leaveOut(bool out) {
    if (out == !masks_.empty()) return;
    if (out) {
        for (const osg::ref_ptr<osg::Camera>& pass : passes_) masks_.push_back(pass->getNodeMask());
        for (const osg::ref_ptr<osg::Camera>& pass : passes_) pass->setNodeMask(0);
        return;
    }
    for (size_t i = 0; i < passes_.size(); ++i) passes_[i]->setNodeMask(masks_[i]);
    masks_.clear();
}

void FftPassGate::operator()(osg::Node* node, osg::NodeVisitor* nv) {
    if (nv && nv->getVisitorType() == osg::NodeVisitor::UPDATE_VISITOR) {
        frameTime_ = earth ? earth->getSimulationTime() : 0.0;
        leaveOut(!alwaysDraw && made_ && frameTime_ != 0.0 && frameTime_ == madeTime_);
    } else if (nv && nv->getVisitorType() == osg::NodeVisitor::CULL_VISITOR) {
        made_ = true, madeTime_ = frameTime_;
    }
    traverse(node, nv);
}

FftPassGate* fftPassGate(const Ocean& ocean) {
    return dynamic_cast<FftPassGate*>(const_cast<osg::Callback*>(ocean.getUpdateCallback()));
}

namespace {

// The program of a pass: "ocean2/<name>_fs.glsl" over the quad's vertex shader.
osg::ref_ptr<osg::Program> passProgram(const std::string& name) {
    return loadOceanProgram(name + "_fs.glsl", "rtt_vs.glsl");
}

// The geode (the only child) of a pass camera.
osg::Geode* passGeode(osg::Camera* camera) { return camera->getChild(0)->asGeode(); }

// One butterfly pass p of a direction: even passes read set A and write set B,
// odd ones the other way round; the last pass of all writes the results and
// makes their mipmaps.
osg::ref_ptr<osg::Camera> butterflyPass(const Ocean& ocean, osg::ref_ptr<osg::Texture2D> setA[5],
                                        osg::ref_ptr<osg::Texture2D> setB[5], osg::ref_ptr<osg::Texture2D> results[5],
                                        osg::Texture2D* butterfly, osg::Program* program, int p, int passInDirection,
                                        bool last) {
    const bool even = p % 2 == 0;
    osg::ref_ptr<osg::Texture2D>* output = last ? results : even ? setB : setA;
    osg::ref_ptr<osg::Texture2D>* input = even ? setA : setB;
    osg::ref_ptr<osg::Camera> camera = createFftPassCamera(output, program, last);
    osg::StateSet* ss = passGeode(camera.get())->getOrCreateStateSet();
    for (int i = 0; i < kTargetCount; ++i) {
        ss->setTextureAttributeAndModes(i, input[i].get(), osg::StateAttribute::ON);
        ss->addUniform(new osg::Uniform(("imgSampler" + std::to_string(i)).c_str(), i));
    }
    disableBlending(ss);
    ss->setTextureAttributeAndModes(5, butterfly, osg::StateAttribute::ON);
    ss->addUniform(new osg::Uniform("butterflySampler", 5));
    ss->addUniform(new osg::Uniform("pass", float((passInDirection + 0.5) / ocean.fftPasses)));
    return camera;
}

}  // namespace

void createFftPipeline(Earth& earth, Ocean& ocean, osg::ref_ptr<osg::Texture2D> results[5],
                       osg::ref_ptr<osg::Texture3D>& slopeVarianceTable) {
    osg::ref_ptr<osg::Texture2D> spectrum12 = createSpectrumTexture(ocean);
    osg::ref_ptr<osg::Texture2D> spectrum34 = createSpectrumTexture(ocean);

    slopeVarianceTable = createSlopeVarianceTexture(ocean);
    ocean.addChild(createSlopeVariancePass(ocean, slopeVarianceTable.get(), spectrum12.get(), spectrum34.get()));

    // The passes between read their targets texel for texel: only the results,
    // which the water samples at every distance, have mipmaps. (A pass target
    // with a mipmap filter would have them made once for every pass writing it
    // when its pass is first drawn: 90 mipmap builds of empty pictures in the
    // first frame, some 1.3 s on a software renderer.)
    osg::ref_ptr<osg::Texture2D> setA[kTargetCount], setB[kTargetCount];
    for (int i = 0; i < kTargetCount; ++i) {
        setA[i] = createFftTargetTexture(ocean, false);
        setB[i] = createFftTargetTexture(ocean, false);
        results[i] = createFftTargetTexture(ocean, true);
    }

    osg::ref_ptr<osg::Camera> init = createFftPassCamera(setA, passProgram("init").get(), false);
    osg::StateSet* ss = passGeode(init.get())->getOrCreateStateSet();
    disableBlending(ss);
    bindSpectra(ss, spectrum12.get(), spectrum34.get(), ocean);
    const float n = float(ocean.fftSize);
    const float* g = ocean.gridSizes;
    ss->addUniform(new osg::Uniform("INVERSE_GRID_SIZES",
                                    osg::Vec4f(float(kTwoPi * n / g[0]), float(kTwoPi * n / g[1]),
                                               float(kTwoPi * n / g[2]), float(kTwoPi * n / g[3]))));
    passGeode(init.get())->setUpdateCallback(new InitCallback(ss, &earth));
    ocean.addChild(init.get());
    std::vector<osg::ref_ptr<osg::Camera>> gated{init};

    osg::ref_ptr<osg::Texture2D> butterfly = createButterflyTexture(ocean);
    // The passes of a direction share one program: their states differ in
    // uniforms and textures only, and each program is linked and translated
    // by the driver for itself.
    const osg::ref_ptr<osg::Program> alongX = passProgram("fftx"), alongY = passProgram("ffty");
    const int passes = ocean.fftPasses;
    for (int p = 0; p < 2 * passes; ++p) {
        osg::ref_ptr<osg::Camera> pass =
            p < passes ? butterflyPass(ocean, setA, setB, results, butterfly.get(), alongX.get(), p, p, false)
                       : butterflyPass(ocean, setA, setB, results, butterfly.get(), alongY.get(), p, p - passes,
                                       p == 2 * passes - 1);
        ocean.addChild(pass.get());
        gated.push_back(pass);
    }
    osg::ref_ptr<FftPassGate> gate = new FftPassGate(&earth, std::move(gated));
    ocean.setUpdateCallback(gate.get());
    init->setCullCallback(gate.get());
}

}  // namespace KST
