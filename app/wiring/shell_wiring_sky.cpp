// The sky joined to the program: the precomputed atmosphere, the Milky Way,
// the sky model with the moon, the cloud shells, the shadow technique and the
// FFT ocean handed to the globe's hooks
// before the shell makes its Earth; the weather's cloud image handed to the
// globe by the shell's start-up and scene commands, the project loader and
// the undo history; the clouds hidden in the editor's view. (The bare globe
// view of kst-globe draws the map node with a viewer of its own, without the
// scene assembly that updates the atmosphere each frame, and stays without.)
#include <algorithm>

#include "app/shell/shell.h"
#include "app/wiring/shell_wiring_internal.h"
#include "files/project_file.h"
#include "globe/earth.h"
#include "globe/scene.h"
#include "sky/atmosphere/nodes/atmosphere_nodes.h"
#include "sky/clouds/cloud_shells.h"
#include "sky/ephemeris/nodes/sky_nodes.h"
#include "sky/ocean/nodes/ocean_nodes.h"
#include "undo/undo.h"

namespace {

// The editor's view shows the globe without its cloud shells; the preview
// and the export show them as the project asks.
void hideClouds() {
    if (!KST::theEarth) return;
    KST::theEarth->setCloudsVisible(false, 0);
    KST::theEarth->setCloudsBackVisible(false);
}

// ---- The sky model -------------------------------------------------------------------

// The moon alone, drawn before the scene's other bins, fixed to the globe
// (not following the eye), dated today at noon; observer gets the model's
// latitude, longitude (degrees) and altitude (metres).
osg::Group* createEphemeris(KST::Earth&, double observer[3]) {
    osg::ref_ptr<osgEphemeris::EphemerisModel> model = new osgEphemeris::EphemerisModel;
    model->setParts(osgEphemeris::EphemerisModel::MoonPart);
    model->getOrCreateStateSet()->setRenderBinDetails(-1, "DepthSortedBin");
    model->setFollowEyePoint(false);
    EphemerisTime today;
    today.setToNow().setHour(12).setMinute(0).setSecond(0);
    model->setTime(today);
    model->getObserverPosition(observer[0], observer[1], observer[2]);
    return model.release();
}

osgEphemeris::EphemerisModel* skyModel(osg::Group* group) {
    return dynamic_cast<osgEphemeris::EphemerisModel*>(group);
}

// Fields: year, month 1..12, day, hour, minute, second (local time).
void setEphemerisTime(osg::Group* group, const int f[6]) {
    osgEphemeris::EphemerisModel* model = skyModel(group);
    if (!model) return;
    EphemerisTime t;
    t.setFields(f[0], f[1], f[2], f[3], f[4], f[5]);
    model->setTime(t);
}

bool getEphemerisTime(osg::Group* group, int f[6]) {
    const osgEphemeris::EphemerisModel* model = skyModel(group);
    if (!model || !model->getEphemerisData()) return false;
    const EphemerisTime t = model->getTime();
    const int fields[6] = {t.year(), t.month(), t.dayOfMonth(), t.hour, t.minute, t.second};
    std::copy(fields, fields + 6, f);
    return true;
}

}  // namespace

void releaseStillSkyBuffers() {
    auto* ocean = KST::theEarth ? dynamic_cast<KST::Ocean*>(KST::theEarth->ocean.get()) : nullptr;
    if (KST::OceanWaveMaker* maker = ocean ? KST::oceanWaveMaker(*ocean) : nullptr) maker->releaseScratch();
}

void fillSkyWiring() {
    KST::installAtmosphereServices();
    KST::installCloudShadowServices();
    KST::installOceanServices();
    KST::sceneEffectServices.createEphemeris = createEphemeris;
    KST::sceneEffectServices.setEphemerisTime = setEphemerisTime;
    KST::sceneEffectServices.getEphemerisTime = getEphemerisTime;

    ProjectServices project = projectServices();
    project.applyCloudTexture = KST::applyCloudTexture;
    setProjectServices(project);
    shellServices.hideClouds = hideClouds;
}
