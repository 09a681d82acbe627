// Event handling: the frame event, drags, presses, releases, double clicks,
// keys and the wheel; actions, tasks, continuous and thrown motion, the
// screen pick and the event memory.
#include "globe/camera/manipulator.h"

#include <cfloat>
#include <cmath>

#include <osgUtil/IntersectionVisitor>
#include <osgUtil/LineSegmentIntersector>
#include <osgViewer/View>

namespace KST {

namespace {

using GEA = osgGA::GUIEventAdapter;

// Example: a frame of 0.0333 s gives frameFactor_ 2, so continuous motion covers the same ground
// per second at 30 frames as at 60.
constexpr double kReferenceFrameS = 0.01666666666;  // frameFactor is 1 at 60 frames per second
constexpr double kContinuousShare = 0.01;           // of a drag delta added to the continuous rate
constexpr double kScrollFactor = 1.5;               // wheel delta (times scrollSensitivity)
constexpr double kScrollTaskS = 0.2;
// So large that subtracting frame times leaves it unchanged; advanceTask never runs such a task
// out, and the KEYUP case has to stop it.
constexpr double kKeyTaskS = DBL_MAX;               // runs until the key is released
// This and the next are speeds: the callers multiply them by the time between two events. A press
// held 0.2 s counts as a click while the pointer travelled less than 0.02.
constexpr double kClickTravelPerS = 0.1;            // normalised window units
constexpr double kMovingTravelPerS = 1.0;

double normalisedTravel(const GEA& a, const GEA& b) {
    const float dx = a.getXnormalized() - b.getXnormalized();
    const float dy = a.getYnormalized() - b.getYnormalized();
    return std::sqrt(dx * dx + dy * dy);
}

// Relies on the order of the ActionType enumerators: a new pan, rotate or zoom type must stand
// between the first and last of its group, or runAction will not start a task for it.
bool inGroup(ActionType t, ActionType first, ActionType last) {
    return int32_t(t) >= int32_t(first) && int32_t(t) <= int32_t(last);
}

}  // namespace

// ---- Event memory -----------------------------------------------------------------

void KSTEarthManipulator::addMouseEvent(const GEA& ea) {
    // The two newest events form a sliding pair, and their difference is the drag delta. Both are
    // held by reference count, so they outlive the dispatch that delivered them.
    previousEvent_ = latestEvent_;
    latestEvent_ = &ea;
}

void KSTEarthManipulator::clearEvents() {
    previousEvent_ = nullptr;
    latestEvent_ = nullptr;
    grabPoint_.set(0, 0, 0);
}

// Ends a throw or continuous drag but keeps mouseDownEvent_, because a DOUBLECLICK arriving after
// the release's reset still reads its button and modifiers from there. A running task is not
// touched either.
void KSTEarthManipulator::resetMouse(osgGA::GUIActionAdapter& aa) {
    clearEvents();
    aa.requestContinuousUpdate(false);
    thrown_ = false;
    continuous_ = false;
}

void KSTEarthManipulator::init(const GEA&, osgGA::GUIActionAdapter&) { clearEvents(); }

void KSTEarthManipulator::home(const GEA&, osgGA::GUIActionAdapter& aa) {
    runAction(Action(ActionType::Home), 0.0, 0.0, 0.0);
    aa.requestRedraw();
}

// ---- handle ------------------------------------------------------------------------

bool KSTEarthManipulator::handle(const GEA& ea, osgGA::GUIActionAdapter& aa) {
    view_ = dynamic_cast<osgViewer::View*>(&aa);
    // Until the coordinate system is found nothing is consumed and frames are not timed, so a
    // pending viewpoint keeps waiting.
    if (!establishCoordinateSystem()) return false;
    if (!camera_.valid() && view_ && view_->getCamera()) {
        camera_ = view_->getCamera();
        camera_->setUpdateCallback(new CameraPostUpdateCallback(this));
    }
    // Tested before the handled flag, so flights, throws and tasks advance even when another
    // handler has marked the frame event.
    if (ea.getEventType() == GEA::FRAME) {
        handleFrame(aa);
        return false;  // never consumed
    }
    if (ea.getHandled()) return false;
    Action action = noneAction();
    const bool consumed = handleInput(ea, aa, action);
    // This is the action that a throw or continuous drag repeats from handleFrame. Input without a
    // binding leaves the earlier one in place.
    if (consumed && action.type != ActionType::None) lastAction_ = action;
    return consumed;
}

void KSTEarthManipulator::handleFrame(osgGA::GUIActionAdapter& aa) {
    const double t = now();
    // The first frame after a reset has no previous frame: a delta from time
    // 0 would turn a wheel notch or a held key into a jump to a limit.
    previousFrameTime_ = firstFrame_ ? t : frameTime_;
    frameTime_ = t;
    firstFrame_ = false;
    frameDelta_ = frameTime_ - previousFrameTime_;
    frameFactor_ = frameDelta_ / kReferenceFrameS;

    // Runs before flightStep, so a flight started here takes its first step in the same frame. No
    // roll is stored with a pending viewpoint, hence the 0.
    if (hasPendingViewpoint_ && node_.valid()) {
        hasPendingViewpoint_ = false;
        setViewpoint(pendingViewpoint_, 0.0, pendingDuration_, true);
    }
    if (settingViewpoint_) flightStep();
    if (thrown_ || continuous_) {
        if (thrown_) grabPoint_.set(0, 0, 0);
        // A continuous binding moves by its accumulated rate. Any other throw repeats the last
        // drag delta each frame, since the event pair stays as the release left it; without a
        // usable delta it falls back to the rate.
        if (lastAction_.getBoolOption(ActionOptionId::continuous, false)) applyContinuousMotion(lastAction_);
        else if (!runDragAction(lastAction_)) applyContinuousMotion(lastAction_);
        aa.requestRedraw();
    } else {
        // Drops the accumulated rate once motion ends, so the next continuous drag builds up from
        // zero.
        continuousDx_ = continuousDy_ = 0.0;
    }
    if (advanceTask()) aa.requestRedraw();
}

bool KSTEarthManipulator::handleInput(const GEA& ea, osgGA::GUIActionAdapter& aa, Action& action) {
    const Settings& s = *settings_;
    switch (ea.getEventType()) {
    case GEA::DRAG:
        action = s.getAction(GEA::DRAG, ea.getButtonMask(), ea.getModKeyMask());
        addMouseEvent(ea);
        if (runDragAction(action)) aa.requestRedraw();
        aa.requestContinuousUpdate(false);
        // Set after runDragAction: the first drag event of a continuous binding still moves the
        // camera directly, and the following ones feed the rate.
        continuous_ = action.getBoolOption(ActionOptionId::continuous, false);
        thrown_ = false;
        return true;
    case GEA::PUSH:
        recenterOnView();
        resetMouse(aa);
        // Must follow resetMouse, which empties the event pair. The press becomes the starting
        // point from which the first drag event measures its delta.
        addMouseEvent(ea);
        mouseDownEvent_ = &ea;
        return true;
    case GEA::RELEASE:
        continuous_ = false;
        // The release event is not added on this path, so both the speed test and the thrown delta
        // use the last two recorded events.
        if (s.throwingEnabled && pointerIsMoving()) {
            action = lastAction_;
            if (runDragAction(action)) {
                aa.requestRedraw();
                aa.requestContinuousUpdate(true);
                thrown_ = true;
            }
        } else if (pointerIsClick(ea)) {
            addMouseEvent(ea);
            if (mouseDownEvent_) {
                // Button and modifiers come from the press, because the button mask of a release
                // no longer contains the button that was let go.
                action = s.getAction(kClickEvent, mouseDownEvent_->getButtonMask(), mouseDownEvent_->getModKeyMask());
                if (runPointAction(action, ea.getX(), ea.getY(), view_)) aa.requestRedraw();
            }
            resetMouse(aa);
        } else {
            resetMouse(aa);
            addMouseEvent(ea);
        }
        return true;
    case GEA::DOUBLECLICK:
        continuous_ = false;
        addMouseEvent(ea);
        if (!mouseDownEvent_) return false;
        action = s.getAction(GEA::DOUBLECLICK, mouseDownEvent_->getButtonMask(), mouseDownEvent_->getModKeyMask());
        if (runPointAction(action, ea.getX(), ea.getY(), view_)) aa.requestRedraw();
        resetMouse(aa);
        return true;
    case GEA::KEYDOWN:
        action = s.getAction(GEA::KEYDOWN, ea.getKey(), ea.getModKeyMask());
        // An unbound key yields type None, for which runAction returns false: no redraw and no
        // mouse reset, though the event is still consumed.
        if (runKeyAction(action, kKeyTaskS)) {
            aa.requestRedraw();
            resetMouse(aa);
        }
        return true;
    case GEA::KEYUP:
        action = s.getAction(GEA::KEYUP, ea.getKey(), ea.getModKeyMask());
        // May start a task like a key press does, which the next line cancels at once; a Home
        // action takes effect because it does not go through the task.
        runKeyAction(action, kKeyTaskS);
        task_->type = 0;  // a key task ends with its key
        return true;
    case GEA::SCROLL:
        // Stops a throw or continuous drag first, so that it does not add to the wheel's motion.
        resetMouse(aa);
        addMouseEvent(ea);
        action = s.getAction(GEA::SCROLL, ea.getScrollingMotion(), ea.getModKeyMask());
        if (runScrollAction(action, kScrollTaskS)) aa.requestRedraw();
        return true;
    default:
        return false;
    }
}

bool KSTEarthManipulator::pointerIsMoving() const {
    if (!latestEvent_ || !previousEvent_) return false;
    return normalisedTravel(*latestEvent_, *previousEvent_) >
           (latestEvent_->getTime() - previousEvent_->getTime()) * kMovingTravelPerS;
}

// Compares average speed since the press, not distance alone. The test is strict, so a release
// with the same time stamp as its press is no click.
bool KSTEarthManipulator::pointerIsClick(const GEA& ea) const {
    if (!mouseDownEvent_) return false;
    return normalisedTravel(ea, *mouseDownEvent_) < (ea.getTime() - mouseDownEvent_->getTime()) * kClickTravelPerS;
}

// ---- Actions -----------------------------------------------------------------------

bool KSTEarthManipulator::runDragAction(const Action& action) {
    if (!latestEvent_ || !previousEvent_) return false;
    double dx = latestEvent_->getXnormalized() - previousEvent_->getXnormalized();
    double dy = latestEvent_->getYnormalized() - previousEvent_->getYnormalized();
    // The false result tells handleFrame to use the continuous rate and the RELEASE case not to
    // start a throw.
    if (dx == 0.0 && dy == 0.0) return false;
    dx *= settings_->mouseSensitivity;
    dy *= settings_->mouseSensitivity;
    scaleDeltas(action, dx, dy);
    // Here the delta changes a speed instead of the camera: a scaled dx of 0.1 adds 0.001 per
    // reference frame, or about 0.06 per second.
    if (continuous_) {
        continuousDx_ += dx * kContinuousShare;
        continuousDy_ += dy * kContinuousShare;
    } else {
        applyMotion(action, dx, dy);
    }
    return true;
}

void KSTEarthManipulator::scaleDeltas(const Action& action, double& dx, double& dy) const {
    dx *= action.getDoubleOption(ActionOptionId::scaleX, 1.0);
    dy *= action.getDoubleOption(ActionOptionId::scaleY, 1.0);
    // Keeps the larger component after scaling, so scaleX and scaleY influence which axis wins.
    // With dx 0.2 and dy -0.3 only dy remains; a tie drops dx.
    if (action.getBoolOption(ActionOptionId::singleAxis, false)) {
        if (std::fabs(dx) <= std::fabs(dy)) dx = 0.0;
        else dy = 0.0;
    }
}

// Handles just the plain Pan, Rotate and Zoom types. Directional types such as PanLeft fall to the
// default here and move the camera through a task.
void KSTEarthManipulator::applyMotion(const Action& action, double dx, double dy) {
    switch (action.type) {
    case ActionType::Pan:
        pan(dx, dy);
        break;
    case ActionType::Rotate:
        if (continuous_ && settings_->singleAxisRotation) {
            if (std::fabs(dx) <= std::fabs(dy)) dx = 0.0;
            else dy = 0.0;
        }
        rotate(dx, dy);
        break;
    case ActionType::Zoom:
        zoom(dx, dy);
        break;
    default:
        break;
    }
}

void KSTEarthManipulator::applyContinuousMotion(const Action& action) {
    applyMotion(action, continuousDx_ * frameFactor_, continuousDy_ * frameFactor_);
}

namespace {

// Gives unit steps that the callers scale into rates per second. An action without a direction
// gets 0 for both, so its task runs without moving anything.
void directionDeltas(const Action& action, double& dx, double& dy) {
    dx = dy = 0.0;
    switch (action.direction) {
    case ActionDirection::Left: dx = 1.0; break;
    case ActionDirection::Right: dx = -1.0; break;
    case ActionDirection::Up: dy = -1.0; break;
    case ActionDirection::Down: dy = 1.0; break;
    default: break;
    }
}

}  // namespace

bool KSTEarthManipulator::runKeyAction(const Action& action, double duration) {
    double dx, dy;
    directionDeltas(action, dx, dy);
    dx *= settings_->keyboardSensitivity;
    dy *= settings_->keyboardSensitivity;
    scaleDeltas(action, dx, dy);
    return runAction(action, dx, dy, duration);
}

// Example: an Up action with sensitivity 1 and no scale options gets dy -1.5 per second, which
// over the 0.2 s task adds up to about -0.3.
bool KSTEarthManipulator::runScrollAction(const Action& action, double duration) {
    double dx, dy;
    directionDeltas(action, dx, dy);
    dx *= kScrollFactor * settings_->scrollSensitivity;
    dy *= kScrollFactor * settings_->scrollSensitivity;
    scaleDeltas(action, dx, dy);
    return runAction(action, dx, dy, duration);
}

// There is a single task, so a new pan, rotate or zoom replaces the running one; repeated wheel
// notches restart the duration instead of adding to it. Home also ends in true when no home
// viewpoint is set.
bool KSTEarthManipulator::runAction(const Action& action, double dx, double dy, double duration) {
    int32_t taskType = 0;
    if (action.type == ActionType::Home) {
        if (hasHomeViewpoint_) setViewpoint(homeViewpoint_, 0.0, homeDuration_, true);
        return true;
    }
    if (inGroup(action.type, ActionType::Pan, ActionType::PanDown)) taskType = 1;
    else if (inGroup(action.type, ActionType::Rotate, ActionType::RotateDown)) taskType = 2;
    else if (inGroup(action.type, ActionType::Zoom, ActionType::ZoomOut)) taskType = 3;
    else return false;
    task_->type = taskType;
    task_->dx = dx;
    task_->dy = dy;
    task_->duration = duration;
    return true;
}

bool KSTEarthManipulator::advanceTask() {
    if (task_->type == 0) return false;
    // The rates are per second, so the frame time makes the motion independent of the frame rate.
    // On the first frame after a reset the delta is 0 and the task stands still.
    const double dx = frameDelta_ * task_->dx, dy = frameDelta_ * task_->dy;
    switch (task_->type) {
    case 1: pan(dx, dy); break;
    case 2: rotate(dx, dy); break;
    case 3: zoom(dx, dy); break;
    default: break;
    }
    // The step above used the whole frame time, so a timed task may overrun its duration by part
    // of a frame.
    task_->duration -= frameDelta_;
    if (task_->duration <= 0.0) task_->type = 0;
    return true;
}

bool KSTEarthManipulator::runPointAction(const Action& action, float x, float y, osgViewer::View* view) {
    osg::Vec3d hit;
    // A miss also returns true, as does an action other than GoTo: the result asks for a redraw
    // and does not say that the camera moved.
    if (!pickPoint(x, y, view, hit)) return true;
    if (action.type == ActionType::GoTo) {
        // Starting from the current viewpoint keeps heading and pitch. A rangeFactor of 0.5 turns
        // a range of 1000 m into 500 m.
        Viewpoint here = getViewpoint();
        if (ellipsoid()) {
            double lat, lon, h;
            latLonHeightFromWorld(hit, lat, lon, h);
            here.focalPoint.set(lon, lat, h);
        }
        here.range *= action.getDoubleOption(ActionOptionId::rangeFactor, 1.0);
        // A go-to jumps at once and keeps the camera's roll.
        setViewpoint(here, getRoll(), 0.0, true);
    }
    return true;
}

// ---- The screen pick -----------------------------------------------------------------

bool KSTEarthManipulator::pickPoint(float x, float y, osgViewer::View* view, osg::Vec3d& hit) const {
    if (!view || !view->getCamera()) return false;
    float localX = x, localY = y;
    const osg::Camera* cam = view->getCameraContainingPosition(x, y, localX, localY);
    osgUtil::Intersector::CoordinateFrame frame = osgUtil::Intersector::PROJECTION;
    if (cam) {
        if (cam->getViewport()) frame = osgUtil::Intersector::WINDOW;
    } else {
        // No camera holds the position: the view gives it back normalised
        // (-1..1 over the event area), which is the main camera's projection space.
        cam = view->getCamera();
    }
    osg::ref_ptr<osgUtil::LineSegmentIntersector> picker = new osgUtil::LineSegmentIntersector(frame, localX, localY);
    osgUtil::IntersectionVisitor iv(picker.get());
    // Only nodes whose mask passes the manipulator's intersection mask can be hit.
    iv.setTraversalMask(getIntersectTraversalMask());
    const_cast<osg::Camera*>(cam)->accept(iv);
    if (!picker->containsIntersections()) return false;
    // The intersector orders its hits along the segment, so the first one is nearest to the
    // viewer.
    hit = picker->getFirstIntersection().getWorldIntersectPoint();
    return true;
}

}  // namespace KST
