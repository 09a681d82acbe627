// One frame of the globe: the capture target, the per-frame uniforms of the
// post-processing, the Earth's per-frame work (HUD visibility, the camera's
// terrain check, light positions, the bounded paging wait, the clock) and
// the callbacks that copy the image, fit the HUD and follow the window size.
#include <algorithm>
#include <cmath>

#include <osg/FrameStamp>
#include <osg/GLExtensions>
#include <osg/GLObjects>
#include <osg/GraphicsContext>
#include <osg/LightSource>
#include <osg/Notify>
#include <osg/Texture2D>
#include <osg/Texture2DMultisample>
#include <osg/Timer>
#include <osgDB/DatabasePager>
#include <osgUtil/CullVisitor>
#include <osgUtil/RenderStage>
#include <osgViewer/CompositeViewer>
#include <osgViewer/View>

#include "globe/camera/manipulator.h"
#include "globe/earth.h"
#include "globe/gl_visual.h"
#include "globe/scene.h"
#include "globe/scene_internal.h"

namespace KST {

PagerBusyCheck pagerBusyCheck = databasePagerBusy;

namespace {

constexpr double kSunDistanceM = 1.46e11;
constexpr unsigned kElevationCheckLevel = 5;

// The terrain check of the eye: one request at a time, taken when answered
// and the eye has not moved; an eye below the terrain is lifted onto it.
void checkEyeAgainstTerrain(Earth& earth) {
    KSTEarthManipulator* m = earth.manipulator.get();
    if (!m || !earth.map) return;
    const osg::Vec3d eye = m->getMatrix().getTrans();
    if (earth.elevationRequestPending && eye == lastElevationEye) {
        if (!earth.elevationRequest.isAvailable()) return;
        const float h = earth.elevationRequest.get().elevation;
        const double eyeHeight = m->getEyeAltitude();
        if (h >= 0.0f && eyeHeight - h < 0.0) m->setEyeAltitude(eyeHeight + h, false);
        earth.elevationRequestPending = false;
        return;
    }
    lastElevationEye = eye;
    osg::ref_ptr<osg::EllipsoidModel> e = earth.ellipsoid.valid() ? earth.ellipsoid.get() : new osg::EllipsoidModel;
    double lat = 0, lon = 0, h = 0;
    e->convertXYZToLatLongHeight(eye.x(), eye.y(), eye.z(), lat, lon, h);
    if (!earth.elevationPool) earth.elevationPool = new geo::ElevationPool(geo::mapHeightFunction(earth.map.get()));
    earth.elevationRequest =
        earth.elevationPool->getElevation(osg::RadiansToDegrees(lon), osg::RadiansToDegrees(lat), kElevationCheckLevel);
    earth.elevationRequestPending = true;
}

void placeLights(Earth& earth) {
    if (earth.dynamicSunLight.valid()) {
        osg::Vec4 p(0, 0, 1, 0);
        if (earth.ellipsoid.valid()) {
            double x = 0, y = 0, z = 0;
            earth.ellipsoid->convertLatLongHeightToXYZ(earth.sunLatitude, earth.sunLongitude, kSunDistanceM, x, y, z);
            p.set(float(x), float(y), float(z), 0.0f);
        }
        earth.dynamicSunLight->getLight()->setPosition(p);
    }
    if (earth.staticSunLight.valid()) {
        const double a = osg::DegreesToRadians(earth.staticLightDirection);
        earth.staticSunLight->getLight()->setPosition(osg::Vec4(float(-std::sin(a)), float(-std::cos(a)), 0.5f, 0.0f));
    }
}

// The main camera's depth range follows the eye in its cull callback, after
// the viewer has taken the frame's projection: a frame drawn right after the
// eye moved would use the range of the eye before. The camera takes the
// manipulator's eye and the range is fitted to it here, before the frame.
void fitCamerasToEye(Earth& earth) {
    if (!earth.manipulator || !earth.mainView) return;
    earth.manipulator->updateCamera(*earth.mainView->getCamera());
    earth.updateAuxiliaryCameras();
}

// Draws frames until the pager is idle. Past the Earth's bounds every further
// frame asks pagingWaitGoOn; without it, or when it says no, the wait ends with
// pagingIncomplete set.
void waitForPaging(Earth& earth) {
    const osg::Timer_t start = osg::Timer::instance()->tick();
    int frames = 0;
    while (pagerBusyCheck && pagerBusyCheck(earth.databasePager.get())) {
        if ((frames >= earth.pagingWaitMaxFrames ||
             osg::Timer::instance()->delta_s(start, osg::Timer::instance()->tick()) >= earth.pagingWaitMaxSeconds) &&
            !(earth.pagingWaitGoOn && earth.pagingWaitGoOn())) {
            OSG_WARN << "Map tiles still loading after " << frames << " frames" << std::endl;
            earth.pagingIncomplete = true;
            return;
        }
        earth.viewer->frame(earth.simulationTime);
        ++frames;
    }
}

// Resizes a render target of the camera to w x h; true when it changed.
bool resizeAttachment(osg::Camera* camera, osg::Camera::BufferComponent component, int w, int h) {
    auto it = camera->getBufferAttachmentMap().find(component);
    if (it == camera->getBufferAttachmentMap().end() || !it->second._texture) return false;
    osg::Texture* t = it->second._texture.get();
    if (t->getTextureWidth() == w && t->getTextureHeight() == h) return false;
    t->dirtyTextureObject();
    if (auto* ms = dynamic_cast<osg::Texture2DMultisample*>(t)) ms->setTextureSize(w, h);
    if (auto* plain = dynamic_cast<osg::Texture2D*>(t)) plain->setTextureSize(w, h);
    return true;
}

void resizePassCamera(osg::Camera* camera, int width, int height) {
    for (auto& entry : camera->getBufferAttachmentMap()) {
        if (auto* t = dynamic_cast<osg::Texture2D*>(entry.second._texture.get())) {
            t->setTextureSize(width, height);
            t->dirtyTextureObject();
        }
    }
    camera->setViewport(0, 0, width, height);
    camera->dirtyAttachmentMap();
}

}  // namespace

bool databasePagerBusy(osgDB::DatabasePager* pager) {
    return pager && (pager->getRequestsInProgress() || pager->getDataToCompileListSize() > 0 ||
                     pager->getFileRequestListSize() > 0 || pager->getDataToMergeListSize() > 0);
}

bool Earth::wantsFrames() const {
    if (map && (map.get() != drawnMap || map->getRevision() != drawnMapRevision)) return true;
    if (databasePagerBusy(databasePager.get())) return true;
    const KSTEarthManipulator* m = manipulator.get();
    if (!m) return false;
    if (m->isMovingOnItsOwn()) return true;
    // The terrain check's answer is taken by a frame: one is needed only when it lifts the eye.
    if (!elevationRequestPending || !elevationRequest.isAvailable() || m->getMatrix().getTrans() != lastElevationEye)
        return false;
    const float h = elevationRequest.get().elevation;
    return h >= 0.0f && m->getEyeAltitude() - h < 0.0;
}

unsigned Earth::releaseCoveredTileTextures() {
    geo::QuadtreeTerrainEngine* engine = mapNode.valid() ? mapNode->getTerrainEngine() : nullptr;
    osg::GraphicsContext* gc = mainView.valid() ? mainView->getCamera()->getGraphicsContext() : nullptr;
    if (!engine || !gc || !gc->valid() || !gc->getState() || !gc->makeCurrent()) return 0;
    const unsigned released = engine->releaseCoveredTextures(*gc->getState());
    // The driver's storage goes now: the next frame, which would delete the
    // orphaned objects, may be a long way off.
    if (released) osg::flushAllDeletedGLObjects(gc->getState()->getContextID());
    gc->releaseContext();
    return released;
}

// ---- Capture ---------------------------------------------------------------------------------

int copyCapturedRows(const uint8_t* rgb, int drawnWidth, int drawnHeight, const FrameCaptureTarget& target) {
    if (!rgb || !target.buffer || target.width <= 0 || target.height <= 0) return 0;
    const int columns = std::min(drawnWidth, target.width);
    const size_t srcStride = size_t(drawnWidth) * 3, dstStride = size_t(target.width) * 3;
    int written = 0;
    const int steps = target.mode == 0 ? target.height : (target.height + 1) / 2;
    for (int k = 0; k < steps; ++k) {
        int drawn = k, row = target.height - 1 - k;
        if (target.mode == 1 || target.mode == 2) {
            drawn = target.mode == 1 ? 2 * k + 1 : 2 * k;
            row = target.field == 0 ? target.height - 2 - 2 * k : target.height - 1 - 2 * k;
        } else if (target.mode != 0) {
            return 0;
        }
        if (drawn < 0 || drawn >= drawnHeight || row < 0 || row >= target.height) continue;
        const uint8_t* src = rgb + size_t(drawn) * srcStride;
        uint8_t* dst = target.buffer + size_t(row) * dstStride;
        for (int x = 0; x < columns; ++x) {
            dst[3 * x] = src[3 * x + 2];
            dst[3 * x + 1] = src[3 * x + 1];
            dst[3 * x + 2] = src[3 * x];
        }
        ++written;
    }
    return written;
}

void MyPostDrawCallback::operator()(osg::RenderInfo& renderInfo) const {
    if (nested.valid()) (*nested)(renderInfo);
    const FrameCaptureTarget target = frameCaptureTarget;
    if (!target.buffer || target.width <= 0 || target.height <= 0) return;
    // Only the drawn window can be read; a larger target keeps its other pixels.
    int drawnWidth = target.width, drawnHeight = target.height;
    osg::State* state = renderInfo.getState();
    if (const osg::GraphicsContext* gc = state ? state->getGraphicsContext() : nullptr) {
        if (const osg::GraphicsContext::Traits* traits = gc->getTraits()) {
            drawnWidth = std::min(drawnWidth, traits->width);
            drawnHeight = std::min(drawnHeight, traits->height);
        }
    }
    if (drawnWidth <= 0 || drawnHeight <= 0) return;
    if (state) {
        if (osg::GLExtensions* ext = state->get<osg::GLExtensions>(); ext && ext->isFrameBufferObjectSupported)
            ext->glBindFramebuffer(GL_FRAMEBUFFER_EXT, 0);
    }
    glReadBuffer(GL_BACK);
    const size_t bytes = size_t(drawnWidth) * size_t(drawnHeight) * 3;
    if (readBack_.size() != bytes) {
        // A smaller size gives the larger buffer back (an export's 6 MB once the editor reads again).
        readBack_ = std::vector<uint8_t>(bytes);
        ++frameCaptureBuffersSized;
    }
    glPixelStorei(GL_PACK_ALIGNMENT, 1);
    glPixelStorei(GL_PACK_ROW_LENGTH, 0);
    glReadPixels(0, 0, drawnWidth, drawnHeight, GL_RGB, GL_UNSIGNED_BYTE, readBack_.data());
    copyCapturedRows(readBack_.data(), drawnWidth, drawnHeight, target);
    ++frameCapturesTaken;
}

void HUDCameraDrawCallback::operator()(osg::RenderInfo& renderInfo) const {
    osg::View* view = renderInfo.getView();
    osg::Camera* master = view ? view->getCamera() : nullptr;
    osg::Camera* current = renderInfo.getCurrentCamera();
    if (!master || !current || !master->getViewport()) return;
    const osg::Viewport* v = master->getViewport();
    current->setViewport(int(v->x()), int(v->y()), int(v->width()), int(v->height()));
    const osg::GraphicsContext* gc = master->getGraphicsContext();
    if (gc && gc->getTraits())
        current->setProjectionMatrixAsOrtho(0.0, gc->getTraits()->width, 0.0, gc->getTraits()->height, 0.0, 10000.0);
}

void ResizeAttachmentsCameraCallback::operator()(osg::Node* node, osg::NodeVisitor* nv) {
    auto* cv = dynamic_cast<osgUtil::CullVisitor*>(nv);
    auto* camera = dynamic_cast<osg::Camera*>(node);
    if (cv && camera && cv->getRenderStage() && cv->getRenderStage()->getCamera() == camera &&
        camera->getGraphicsContext() && camera->getGraphicsContext()->getTraits()) {
        const int w = camera->getGraphicsContext()->getTraits()->width;
        const int h = camera->getGraphicsContext()->getTraits()->height;
        const bool colourResized = resizeAttachment(camera, osg::Camera::COLOR_BUFFER, w, h);
        if (colourResized) {
            cv->getRenderStage()->setCameraRequiresSetUp(true);
            camera->setViewport(0, 0, w, h);
            double fovy = 30, aspect = 1, zNear = 1, zFar = 10000;
            camera->getProjectionMatrixAsPerspective(fovy, aspect, zNear, zFar);
            // The frame's pixels keep their shape: a DV frame's are not square.
            const float ratio = earth ? earth->getPixelAspectRatio() : 1.0f;
            camera->setProjectionMatrixAsPerspective(fovy, float(w) / float(h) / ratio, zNear, zFar);
        }
        const bool depthResized = resizeAttachment(camera, osg::Camera::DEPTH_BUFFER, w, h);
        if (depthResized) cv->getRenderStage()->setCameraRequiresSetUp(true);
        // The screen-fixed objects' camera may draw into the same targets.
        if ((colourResized || depthResized) && earth) followMainTargets(*earth, w, h);
        if (earth) earth->resizeOcean(w, h);
    }
    if (earth) earth->updateAuxiliaryCameras();
    traverse(node, nv);
}

// ---- Frames -----------------------------------------------------------------------------------

int Earth::renderFrame(uint8_t* buffer, int width, int height, int mode, int field, bool waitForPaging) {
    frameCaptureTarget = FrameCaptureTarget{buffer, width, height, mode, field};
    ++renderFrameCalls;
    if (!viewer || viewer->done() || !mainView) return 0;
    osg::Camera* post = postView.valid() ? postView->getCamera() : nullptr;
    if (post && !post->getFinalDrawCallback()) post->setFinalDrawCallback(new MyPostDrawCallback);

    double left = 0, right = 0, bottom = 0, top = 0, zNear = 0, zFar = 0;
    mainView->getCamera()->getProjectionMatrixAsFrustum(left, right, bottom, top, zNear, zFar);
    if (nearFarUniform) nearFarUniform->set(osg::Vec2f(float(zNear), float(zFar)));
    const double range = manipulator ? manipulator->getDistance() : 0.0;
    if (focalLengthUniform) focalLengthUniform->set(float(range * (float(dofFocus) / 50.0)));
    if (depthOfFieldUniform) depthOfFieldUniform->set(float(dofStrength / 200.0));
    useDepthOfFieldSetting(*this);
    if (screenSizeUniform && width != 0 && height != 0)
        screenSizeUniform->set(osg::Vec2f(float(width), float(height)));
    frame(waitForPaging);
    return 1;
}

void Earth::frame(bool waitForPagingFlag) {
    if (hudCamera.valid()) {
        const bool hasChildren = hudCamera->getNumChildren() > 0;
        hudCamera->setNodeMask(hasChildren ? 1u : 0u);
        // The drop shadow only while a screen-fixed object casts one: with none
        // under the overlay camera its texture stays clear, and the quad over
        // the whole frame would leave every pixel as it was.
        const bool casters = staticOverlayCamera.valid() && staticOverlayCamera->getNumChildren() > 0;
        if (staticOverlay.valid())
            staticOverlay->setNodeMask(hasChildren && casters && getStaticShadowAlpha() > 0.0f ? 1u : 0u);
    }
    if (!viewer || !mainView) return;
    drawnMap = map.get();
    drawnMapRevision = map ? map->getRevision() : 0;
    checkEyeAgainstTerrain(*this);
    placeLights(*this);
    fitCamerasToEye(*this);
    // A first start's programs still compiling on the driver's threads.
    awaitDrawsBegunWithTheDriver();
    if (waitForPagingFlag) {
        // The frames of the wait are not captured: only the one drawn after it.
        const FrameCaptureTarget target = frameCaptureTarget;
        frameCaptureTarget.buffer = nullptr;
        waitForPaging(*this);
        frameCaptureTarget = target;
    }
    viewer->frame(simulationTime);
    const osg::FrameStamp* stamp = viewer->getFrameStamp();
    const double t = stamp ? stamp->getReferenceTime() : lastReferenceTime;
    if (clockRunning) simulationTime += t - lastReferenceTime;
    lastReferenceTime = t;
}

void Earth::setScreenSize(int width, int height) {
    if (screenSizeUniform) screenSizeUniform->set(osg::Vec2f(float(width), float(height)));
}

void Earth::runUpdateTraversal() {
    if (viewer && viewer->isRealized()) viewer->updateTraversal();
}

void Earth::setPixelAspectRatio(float ratio) {
    if (ratio == 0.0f) return;
    pixelAspectRatio = ratio;
    if (!viewer || !mainView) return;
    osg::Camera* camera = mainView->getCamera();
    const osg::GraphicsContext* gc = camera->getGraphicsContext();
    if (!gc || !gc->getTraits()) return;
    double fovy = 30, aspect = 1, zNear = 1, zFar = 10000;
    camera->getProjectionMatrixAsPerspective(fovy, aspect, zNear, zFar);
    camera->setProjectionMatrixAsPerspective(fovy, float(gc->getTraits()->width) / float(gc->getTraits()->height) / ratio,
                                             zNear, zFar);
}

void Earth::resizeViewTargets(int width, int height) {
    // The main camera draws into targets of its own, and a resized context
    // leaves such cameras alone: its viewport follows here, so the next frame
    // fills the new size (the window's pass cameras follow the context).
    // Its projection's aspect follows with it: the frame's cull takes the
    // projection before the camera's own callback sees the new size, and a
    // frame culled with the old aspect leaves the tiles outside that old view
    // out (the view then stands with black bands until something else moves).
    if (mainView.valid() && width > 0 && height > 0) {
        osg::Camera* camera = mainView->getCamera();
        camera->setViewport(0, 0, width, height);
        double fovy = 30, aspect = 1, zNear = 1, zFar = 10000;
        camera->getProjectionMatrixAsPerspective(fovy, aspect, zNear, zFar);
        camera->setProjectionMatrixAsPerspective(fovy, float(width) / float(height) / pixelAspectRatio, zNear, zFar);
    }
    if (!postCamera || !blurCamera) return;
    resizePassCamera(postCamera.get(), width, height);
    resizePassCamera(blurCamera.get(), width, height);
}

}  // namespace KST
