// ocean_fft_pipeline.cpp: the wave spectra and the slope-variance table of
// the ocean, summed on workers, and its waves: five layers made on the
// processor for the sea's time (ocean_math_waves.h) into the textures the water reads.
#include <osg/FrameStamp>
#include <osg/Group>
#include <osg/Image>

#include <algorithm>
#include <atomic>
#include <mutex>
#include <string>
#include <thread>
#include <utility>

#include "globe/earth.h"
#include "globe/scene.h"
#include "sky/ocean/nodes/ocean_nodes.h"
#include "sky/ocean/nodes/ocean_nodes_internal.h"
#include "sky/ocean/ocean_math_tables.h"
#include "sky/ocean/ocean_math_waves.h"

namespace KST {
namespace {

// Prepares the tables of an ocean on worker threads and turns them into wave textures during cull.
// createFftPipeline hangs two groups under the ocean: the cull callback of the first waits for the
// tables and fills the slope-variance image, and that of the second builds its wave field from the
// spectra and writes five layers per new frame when needed. The first must therefore be culled
// before the second. Tables for a default ocean can be started ahead and are handed over once,
// guarded by a mutex.
constexpr unsigned kRgba16f = 0x881A;   // GL_RGBA16F_ARB
constexpr unsigned kHalfFloat = 0x140B;  // GL_HALF_FLOAT

// The image starts at zero, so the texture holds defined values until fillImage replaces them.
osg::ref_ptr<osg::Image> floatImage(int s, int t, int r) {
    osg::ref_ptr<osg::Image> image = new osg::Image;
    image->allocateImage(s, t, r, GL_RGBA, GL_FLOAT, 1);
    image->setInternalTextureFormat(kRgba16f);
    std::fill_n(reinterpret_cast<float*>(image->data()), size_t(4) * s * t * r, 0.0f);
    return image;
}

}  // namespace

// Takes a copy, so later changes to the ocean do not reach a worker or callback that already holds
// its parameters.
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
    // With enough layers, 8 cores give 4 workers and 12 give 5. hardware_concurrency may return 0,
    // which becomes 1. At least one layer is required, or the clamp's bounds would cross.
    return std::clamp(cores / 2, 1, std::min(layers, 5));
}

// Compares exactly, without tolerance, each value that oceanWaveParameters copies. A parameter
// added there has to be added here too, or an ocean could be handed the tables of a different sea.
bool sameSea(const OceanWaveParameters& a, const OceanWaveParameters& b) {
    return a.fftPasses == b.fftPasses && a.fftSize == b.fftSize && a.slopeVarianceSize == b.slopeVarianceSize &&
           std::equal(a.gridSizes, a.gridSizes + 4, b.gridSizes) && a.windSpeed == b.windSpeed &&
           a.inverseWaveAge == b.inverseWaveAge && a.oneWayWaves == b.oneWayWaves && a.amplitude == b.amplitude &&
           a.minPhaseSpeed == b.minPhaseSpeed && a.capillaryWavenumber == b.capillaryWavenumber;
}

// The first sea after a start is the same every time: the build writes its
// tables into the graphics folder, so a start reads them instead of spending
// about 0.4 s of processor time on the sums.
std::atomic<unsigned> seaTablesReadCount{0};


// The spectra, then the table's layers summed from them on several threads;
// both read from the build's file when it holds this sea from this state of
// the phase generator.
OceanTables computeOceanTables(const OceanWaveParameters& p, const std::string& tablesFile) {
    OceanTableValues v;
    bool read = false;
    {
        // One generator for the process: two seas draw their phases one after the other.
        static std::mutex generatorMutex;
        // Held from reading the generator's state until it has moved on, so no other sea can draw
        // in between. The long sums come after the release and do not hold up another sea's draw.
        std::lock_guard<std::mutex> lock(generatorMutex);
        uint32_t after = 0;
        // The generator's state is part of what the file is matched against. After a hit the
        // generator is set to the state stored in the file, so the next sea continues from there
        // instead of repeating these phases.
        read = readOceanTablesFile(tablesFile, p, oceanRandomState(), &v, &after);
        if (read)
            setOceanRandomState(after);
        else
            drawOceanSpectra(p, &v);
    }
    if (read)
        ++seaTablesReadCount;
    else
        sumSlopeVarianceLayers(p, &v, slopeVarianceWorkers(p.slopeVarianceSize));
    OceanTables t;
    t.spectrum12 = std::move(v.spectrum12);
    t.spectrum34 = std::move(v.spectrum34);
    t.layers = std::move(v.layers);
    t.delta = v.delta;
    return t;
}

// The tables file's path is taken on the caller's thread: the graphics folder
// is not to be read from the worker.
OceanTablesFuture startOceanTables(const OceanWaveParameters& p) {
    // The async policy starts the work at once rather than at the first get(). An exception in the
    // worker is kept in the future and thrown again in finish().
    return std::async(std::launch::async,
                      [p, tablesFile = getGfxFolder() + kSeaTablesFileName] {
                          return std::make_shared<const OceanTables>(computeOceanTables(p, tablesFile));
                      })
        .share();
}

// The first sea's tables, started before any ocean exists.
std::mutex aheadMutex;
// Stays true after the tables are taken, so the early start happens at most once per process.
// aheadMutex guards this flag together with the sea and the future.
bool aheadStarted = false;
OceanWaveParameters aheadSea;
OceanTablesFuture aheadTables;

}  // namespace

void startOceanTablesAhead() {
    std::lock_guard<std::mutex> lock(aheadMutex);
    if (aheadStarted) return;
    aheadStarted = true;
    // A newly constructed ocean supplies the parameters, so only an ocean that still has those
    // defaults when its pass is created can use these tables.
    osg::ref_ptr<Ocean> sea = new Ocean;
    aheadSea = oceanWaveParameters(*sea);
    aheadTables = startOceanTables(aheadSea);
}

unsigned seaTablesRead() { return seaTablesReadCount.load(); }

OceanTablesAhead oceanTablesAheadState() {
    std::lock_guard<std::mutex> lock(aheadMutex);
    if (!aheadStarted) return OceanTablesAhead::NotStarted;
    // Handing over empties the future, so a valid one means nobody has taken the tables yet.
    // Waiting does not tell whether the worker has finished.
    return aheadTables.valid() ? OceanTablesAhead::Waiting : OceanTablesAhead::Taken;
}

OceanTablesFuture takeOceanTables(const OceanWaveParameters& p) {
    std::unique_lock<std::mutex> lock(aheadMutex);
    // The exchange under the lock gives the early tables to one caller only. A second ocean with
    // equal parameters starts its own computation, and one with other parameters leaves the early
    // tables in place.
    if (aheadTables.valid() && sameSea(aheadSea, p)) return std::exchange(aheadTables, OceanTablesFuture());
    lock.unlock();
    return startOceanTables(p);
}

// Construction already takes or starts the computation, so the worker can run while the rest of
// the scene is set up.
SlopeVarianceCallback::SlopeVarianceCallback(osg::Texture3D* table, const OceanWaveParameters& p)
    : image_(table->getImage()), parameters_(p), pending_(takeOceanTables(p)) {}

// Blocks until the worker ends if the callback goes before its first cull; after finish() the
// future is empty and there is no wait.
SlopeVarianceCallback::~SlopeVarianceCallback() {
    if (pending_.valid()) pending_.wait();
}

namespace {
// The numbers into an image of exactly their size.
void fillImage(osg::Image* image, const std::vector<float>& values) {
    // On a size mismatch the image keeps its earlier contents and is not marked for upload.
    if (!image || image->getTotalSizeInBytes() != values.size() * sizeof(float)) return;
    std::copy(values.begin(), values.end(), reinterpret_cast<float*>(image->data()));
    image->dirty();
}
}  // namespace

// Blocks the cull until the worker is done. It may run once only, because it empties the future;
// `done` in the callback ensures that. tables_ keeps the spectra alive for the wave maker.
void SlopeVarianceCallback::finish() {
    tables_ = pending_.get();
    pending_ = OceanTablesFuture();
    delta = tables_->delta;
    fillImage(image_.get(), tables_->layers);
}

void SlopeVarianceCallback::operator()(osg::Node* node, osg::NodeVisitor* nv) {
    if (done) return;
    done = true;
    finish();
    traverse(node, nv);
}

osg::ref_ptr<osg::Group> createSlopeVariancePass(const Ocean& ocean, osg::Texture3D* table) {
    osg::ref_ptr<osg::Group> group = new osg::Group;
    group->setCullCallback(new SlopeVarianceCallback(table, oceanWaveParameters(ocean)));
    return group;
}

// ---- The waves -----------------------------------------------------------------------------

osg::ref_ptr<osg::Texture2D> createWaveTexture(const Ocean& ocean) {
    const int n = ocean.fftSize;
    const size_t bytes = waveLayerTexels(n) * 4 * sizeof(uint16_t);
    osg::ref_ptr<osg::Image> image = new osg::Image;
    // Allocated with new[] to match USE_NEW_DELETE, by which the image takes over the block with
    // all its mipmap levels.
    auto* data = new unsigned char[bytes];
    std::fill_n(data, bytes, 0);
    image->setImage(n, n, 1, kRgba16f, GL_RGBA, kHalfFloat, data, osg::Image::USE_NEW_DELETE);
    osg::Image::MipmapDataType levels;
    // Lists byte offsets from level 1 on, as level 0 starts at the data itself. A size of 256
    // gives levels 1 to 8, the last one texel wide.
    for (int level = 1; (n >> level) > 0; ++level)
        levels.push_back(unsigned(waveLevelOffset(n, level) * 4 * sizeof(uint16_t)));
    image->setMipmapLevels(levels);
    osg::ref_ptr<osg::Texture2D> t = new osg::Texture2D(image.get());
    t->setResizeNonPowerOfTwoHint(false);
    t->setFilter(osg::Texture::MIN_FILTER, osg::Texture::LINEAR_MIPMAP_LINEAR);
    t->setFilter(osg::Texture::MAG_FILTER, osg::Texture::LINEAR);
    t->setWrap(osg::Texture::WRAP_S, osg::Texture::REPEAT);
    t->setWrap(osg::Texture::WRAP_T, osg::Texture::REPEAT);
    return t;
}

// A simulation time of exactly 0 counts as no time set, and the ocean's own clock is used. That
// call advances the clock, so it belongs in a frame once.
double oceanSeaTime(const Earth* earth) {
    const double t = earth ? earth->getSimulationTime() : 0.0;
    return t != 0.0 ? t : advanceOceanClock();
}

// Reads each texture's image at once, so all five results must already exist.
OceanWaveMaker::OceanWaveMaker(Earth* earth, SlopeVarianceCallback* spectra, osg::ref_ptr<osg::Texture2D> results[5])
    : earth(earth), spectra_(spectra) {
    for (int i = 0; i < kWaveLayers; ++i) images_[i] = results[i]->getImage();
}

OceanWaveMaker::~OceanWaveMaker() = default;

void OceanWaveMaker::operator()(osg::Node* node, osg::NodeVisitor* nv) {
    const osg::FrameStamp* stamp = nv ? nv->getFrameStamp() : nullptr;
    // Several cameras may cull this node in one frame; the frame number lets the first do the
    // work. Without a frame stamp every cull counts as new.
    const bool newFrame = !stamp || !culled_ || stamp->getFrameNumber() != frame_;
    if (newFrame) {
        culled_ = true;
        frame_ = stamp ? stamp->getFrameNumber() : 0;
        // The sea's time of this frame, also when its waves are not read.
        const double t = oceanSeaTime(earth);
        osg::ref_ptr<OceanNodeCallback> w;
        const bool read = alwaysMake || !water.lock(w) || w->wavesRead();
        const double simulation = earth ? earth->getSimulationTime() : 0.0;
        // A simulation stopped at a nonzero time keeps the waves it has. At 0 the ocean's own
        // clock drives them, so they are made anew each frame, as they are while `made` is still
        // 0.
        if (read && (alwaysMake || made == 0 || simulation == 0.0 || simulation != madeTime_)) make(t);
    }
    traverse(node, nv);
}

void OceanWaveMaker::make(double t) {
    // The field is built on first use, because the spectra exist only after the slope-variance
    // callback has run. If they are absent or of the wrong size, nothing is made and the next new
    // frame tries again.
    if (!field_) {
        tables_ = spectra_ ? spectra_->tables() : nullptr;
        const OceanWaveParameters p = spectra_ ? spectra_->parameters() : OceanWaveParameters();
        const size_t texels = size_t(4) * p.fftSize * p.fftSize;
        if (!tables_ || tables_->spectrum12.size() != texels || tables_->spectrum34.size() != texels) return;
        field_ = std::make_unique<OceanWaveField>(p, tables_->spectrum12.data(), tables_->spectrum34.data(),
                                                  oceanWaveThreads());
        for (const osg::ref_ptr<osg::Image>& image : images_)
            if (!image || image->getTotalSizeInBytesIncludingMipmaps() != waveLayerTexels(p.fftSize) * 8) {
                // Dropping the field makes the next call repeat these checks; otherwise it would
                // skip them and write into images of the wrong size. Each texel takes 8 bytes,
                // four 16-bit floats.
                field_.reset();
                return;
            }
    }
    uint16_t* layers[kWaveLayers];
    for (int i = 0; i < kWaveLayers; ++i) layers[i] = reinterpret_cast<uint16_t*>(images_[i]->data());
    field_->make(t, layers);
    for (const osg::ref_ptr<osg::Image>& image : images_) image->dirty();
    // Stores the simulation time rather than t, since the callback compares it with the simulation
    // time.
    madeTime_ = earth ? earth->getSimulationTime() : 0.0;
    ++made;
}

void OceanWaveMaker::releaseScratch() {
    if (field_) field_->releaseScratch();
}

size_t OceanWaveMaker::scratchBytes() const { return field_ ? field_->scratchBytes() : 0; }

// Looks only at the cull callbacks of the ocean's direct children, and returns null before
// createFftPipeline has added the wave group.
OceanWaveMaker* oceanWaveMaker(const Ocean& ocean) {
    for (unsigned i = 0; i < ocean.getNumChildren(); ++i)
        if (auto* maker = dynamic_cast<OceanWaveMaker*>(const_cast<osg::Callback*>(ocean.getChild(i)->getCullCallback())))
            return maker;
    return nullptr;
}

void createFftPipeline(Earth& earth, Ocean& ocean, osg::ref_ptr<osg::Texture2D> results[5],
                       osg::ref_ptr<osg::Texture3D>& slopeVarianceTable) {
    slopeVarianceTable = createSlopeVarianceTexture(ocean);
    osg::ref_ptr<osg::Group> variance = createSlopeVariancePass(ocean, slopeVarianceTable.get());
    ocean.addChild(variance.get());
    // Must precede the wave maker below, whose constructor reads these textures' images.
    for (int i = 0; i < kWaveLayers; ++i) results[i] = createWaveTexture(ocean);
    // After the slope-variance group, whose first cull puts the spectra in.
    osg::ref_ptr<osg::Group> waves = new osg::Group;
    waves->setName("OceanWaves");
    waves->setCullCallback(
        new OceanWaveMaker(&earth, dynamic_cast<SlopeVarianceCallback*>(variance->getCullCallback()), results));
    ocean.addChild(waves.get());
}

}  // namespace KST
