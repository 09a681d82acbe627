// manipulator.h: the camera of the globe's main view.
//
// KST::KSTEarthManipulator turns the view's events (drags, clicks, double
// clicks, wheel, keys and the frame event) into camera motion and offers the
// programmed camera operations that the globe wraps for the rest of the
// program: viewpoints with roll, timed flights, an eye pose in geographic
// terms and distance limits.
//
// Sections
//   1. Viewpoint, input patterns, actions and their options
//   2. The manipulator: settings, task, construction and attachment
//   3. Viewpoints, flights and the camera matrix   (manipulator_viewpoint.cpp)
//   4. Eye pose and geographic operations          (manipulator_eye.cpp)
//   5. Event handling, actions and tasks           (manipulator_events.cpp)
//   6. Navigation and terrain intersection         (manipulator_navigation.cpp)
//   7. Pure helpers shared with the tests
//
// Angles are degrees at this interface and radians inside; distances are
// metres in the earth-centred world frame. Everything runs on the thread that
// drives the viewer's frames; nothing here locks.
#pragma once

#include <cstdint>
#include <string>
#include <vector>

#include <osg/CoordinateSystemNode>
#include <osg/NodeCallback>
#include <osg/Quat>
#include <osg/observer_ptr>
#include <osgGA/CameraManipulator>
#include <osgGA/GUIEventAdapter>

namespace osgViewer {
class View;
}

namespace KST {

// ---- 1. Viewpoint, input patterns, actions -------------------------------------

// A camera position: a focal point, heading, pitch (0 horizontal, -90 straight
// down) and range. Roll travels beside it as a separate argument.
struct Viewpoint {
    Viewpoint() = default;
    // A valid viewpoint with an empty name.
    Viewpoint(const osg::Vec3d& focal, double headingDeg, double pitchDeg, double rangeM)
        : focalPoint(focal), heading(headingDeg), pitch(pitchDeg), range(rangeM), valid(true) {}

    std::string name;
    osg::Vec3d focalPoint;  // x longitude, y latitude (degrees), z altitude (metres); world without an ellipsoid
    double heading = 0.0;   // degrees
    double pitch = 0.0;     // degrees
    double range = 1.0;     // metres from the focal point to the eye
    bool valid = false;
};

// One input pattern; two match only when all three members are equal.
struct InputSpec {
    int32_t eventType = 0;   // osgGA::GUIEventAdapter::EventType bit, or kClickEvent
    int32_t inputMask = 0;   // button mask, key code or scrolling motion
    int32_t modKeyMask = 0;  // modifier bits that must be held
    bool operator==(const InputSpec& o) const {
        return eventType == o.eventType && inputMask == o.inputMask && modKeyMask == o.modKeyMask;
    }
};

// A press and release recognised as a click.
constexpr int32_t kClickEvent = 0x20000;

enum class ActionType : int32_t {
    None, Home, GoTo,
    Pan, PanLeft, PanRight, PanUp, PanDown,
    Rotate, RotateLeft, RotateRight, RotateUp, RotateDown,
    Zoom, ZoomIn, ZoomOut,
    Count
};

// Direction of an action (derived from its type).
enum class ActionDirection : int32_t { None, Left, Right, Up, Down };

enum class ActionOptionId : int32_t { scaleX, scaleY, continuous, singleAxis, rangeFactor, goToValue };

// An option id and its value, read as a bool, an int32 or a double by id.
struct ActionOption {
    ActionOptionId id;
    double value;
};
using ActionOptions = std::vector<ActionOption>;

struct Action {
    Action() = default;
    explicit Action(ActionType t, ActionOptions opts = {});

    // The first option with the id, else the caller's default.
    bool getBoolOption(ActionOptionId id, bool def) const;
    int32_t getIntOption(ActionOptionId id, int32_t def) const;
    double getDoubleOption(ActionOptionId id, double def) const;

    ActionType type = ActionType::None;
    ActionDirection direction = ActionDirection::None;
    ActionOptions options;
};

// The action of failed lookups (type None, no options).
const Action& noneAction();

// ---- 2. The manipulator ---------------------------------------------------------

class KSTEarthManipulator : public osgGA::CameraManipulator {
public:
    // Configuration: bindings, sensitivities and limits.
    class Settings : public osg::Referenced {
    public:
        Settings() = default;
        Settings(const Settings& rhs);

        // Each bind expands a left+right modifier pair into right only, left
        // only and both, and appends every result (never replaces).
        void bindMouse(ActionType type, int32_t buttonMask, int32_t modKeyMask = 0, const ActionOptions& options = {});
        void bindMouseDoubleClick(ActionType type, int32_t buttonMask, int32_t modKeyMask = 0,
                                  const ActionOptions& options = {});
        void bindMouseClick(ActionType type, int32_t buttonMask, int32_t modKeyMask = 0,
                            const ActionOptions& options = {});
        void bindKey(ActionType type, int32_t key, int32_t modKeyMask = 0, const ActionOptions& options = {});
        void bindScroll(ActionType type, int32_t motion, int32_t modKeyMask = 0, const ActionOptions& options = {});
        // The first binding equal to the input (Num Lock and Caps Lock bits of
        // the modifier mask ignored), else noneAction().
        const Action& getAction(int32_t eventType, int32_t inputMask, int32_t modKeyMask) const;

        void setThrowingEnabled(bool v) { throwingEnabled = v; }
        bool getThrowingEnabled() const { return throwingEnabled; }
        bool getSingleAxisRotation() const { return singleAxisRotation; }
        double getMouseSensitivity() const { return mouseSensitivity; }
        double getKeyboardSensitivity() const { return keyboardSensitivity; }
        double getScrollSensitivity() const { return scrollSensitivity; }
        double getMinPitch() const { return minPitch; }
        double getMaxPitch() const { return maxPitch; }
        double getMinDistance() const { return minDistance; }
        double getMaxDistance() const { return maxDistance; }

        std::vector<std::pair<InputSpec, Action>> bindings;  // in binding order
        bool singleAxisRotation = false;
        bool throwingEnabled = false;
        double mouseSensitivity = 1.0, keyboardSensitivity = 1.0, scrollSensitivity = 1.0;
        double minPitch = -90.0, maxPitch = 0.0;              // degrees
        double minDistance = 500.0, maxDistance = 21576525.0;  // metres

    protected:
        ~Settings() override = default;

    private:
        void bind(const InputSpec& spec, const Action& action);
    };

    // A pan, rotate or zoom carried over several frames (keys, wheel).
    class Task : public osg::Referenced {
    public:
        int32_t type = 0;        // 0 none, 1 pan, 2 rotate, 3 zoom
        double dx = 0, dy = 0;   // per second
        double duration = 0;     // seconds still to run
    };

    // Keeps the eye in step with the orbit at every update traversal of the
    // camera carrying it; does nothing once its manipulator is gone.
    class CameraPostUpdateCallback : public osg::NodeCallback {
    public:
        explicit CameraPostUpdateCallback(KSTEarthManipulator* m) : manipulator_(m) {}
        void operator()(osg::Node* node, osg::NodeVisitor* nv) override;

    private:
        osg::observer_ptr<KSTEarthManipulator> manipulator_;
    };

    // Seconds of a monotonic clock; the frame and flight times come from it.
    using Clock = double (*)();
    // Replaces the clock of every manipulator (null: osg::Timer).
    static void setClock(Clock clock);
    static double now();

    KSTEarthManipulator();
    const char* className() const override { return "KSTEarthManipulator"; }

    Settings* getSettings() const { return settings_.get(); }

    // ---- osgGA::CameraManipulator overrides
    void getUsage(osg::ApplicationUsage&) const override {}
    bool handle(const osgGA::GUIEventAdapter& ea, osgGA::GUIActionAdapter& aa) override;
    using osgGA::CameraManipulator::handle;
    void setByMatrix(const osg::Matrixd& m) override;
    void setByInverseMatrix(const osg::Matrixd& m) override;
    osg::Matrixd getMatrix() const override;
    osg::Matrixd getInverseMatrix() const override;
    osgUtil::SceneView::FusionDistanceMode getFusionDistanceMode() const override {
        return osgUtil::SceneView::USE_FUSION_DISTANCE_VALUE;
    }
    float getFusionDistanceValue() const override { return float(distance_); }
    // Attaches to the scene: reset, then the coordinate system search.
    void setNode(osg::Node* node) override;
    osg::Node* getNode() override;
    using osgGA::CameraManipulator::getNode;
    void home(const osgGA::GUIEventAdapter& ea, osgGA::GUIActionAdapter& aa) override;
    using osgGA::CameraManipulator::home;
    void init(const osgGA::GUIEventAdapter& ea, osgGA::GUIActionAdapter& aa) override;

    // ---- 3. Viewpoints, flights and the camera matrix
    Viewpoint getViewpoint() const;
    // Moves the camera at once (duration <= 0) or starts a flight; before
    // attachment the viewpoint waits until the coordinate system is found.
    virtual void setViewpoint(const Viewpoint& vp, double rollDeg = 0.0, double durationS = 0.0,
                              bool resetOrientation = true);
    double getRoll() const;
    void setRoll(double rollDeg);
    double getRange() const { return getViewpoint().range; }
    double getDistance() const { return distance_; }
    // Orbit distance held within the settings' limits; the eye backs away along its axis.
    void setDistance(double distanceM);
    void setHomeViewpoint(const Viewpoint& vp, double durationS = 0.0);
    bool getHomeViewpoint(Viewpoint& vp) const;
    // The base's home position from the node's bounding sphere.
    virtual void computeHomePosition();
    // Moves the centre onto the terrain along the up axis of a local frame.
    void snapCenterToTerrain(const osg::Matrixd& localFrame);
    // East-north-up frame at a world point (scale removed).
    osg::Matrixd localFrameMatrix(const osg::Vec3d& p) const;
    // Orientation at a world point looking down its local vertical.
    osg::Matrixd centerFrameMatrix(const osg::Vec3d& p) const;
    bool isSettingViewpoint() const { return settingViewpoint_; }
    const osg::Vec3d& getCenter() const { return center_; }

    // ---- 4. Eye pose and geographic operations (pitch + 90: 90 horizontal)
    double getEyeAltitude() const;
    void setEyeAltitude(double altitudeM, bool lift);
    void getCameraPose(double& lat, double& lon, double& alt, double& heading, double& pitch, double& roll) const;
    void setCameraPose(const double* lat, const double* lon, const double* alt, const double* heading,
                       const double* pitch, const double* roll);
    void setViewpointValues(const double* lat, const double* lon, const double* focalAlt, const double* range,
                            const double* heading, const double* pitch, const double* roll);
    void getViewpointValues(double& lat, double& lon, double& focalAlt, double& range, double& heading, double& pitch,
                            double& roll) const;
    void setEye(double lat, double lon, double alt, double pitch, double heading, double roll);
    void setEyePosition(double lat, double lon, double alt);
    void setEyeOrientation(double pitch, double heading, double roll);
    void lookAtPoint(double lat, double lon, double alt);
    void getEye(double& lat, double& lon, double& alt, double& pitch, double& heading, double& roll);
    const osg::Vec3d& getEyePosition() const { return eyePosition_; }
    const osg::Quat& getEyeRotation() const { return eyeRotation_; }
    void setEyeRotationMode(bool on) { eyeRotationMode_ = on; }
    bool getEyeRotationMode() const { return eyeRotationMode_; }
    void updateEyeFromOrbit();
    void updateOrbitFromEye(bool holdRoll);
    // Orbit from a look-at in world coordinates.
    void setLookAt(const osg::Vec3d& eye, const osg::Vec3d& center, const osg::Vec3d& up);
    // The point raised to `clearance` above the terrain when that is higher.
    osg::Vec3d liftAboveTerrain(const osg::Vec3d& p, double clearance, double searchHeight);

    // ---- 5. Event handling
    bool pickPoint(float x, float y, osgViewer::View* view, osg::Vec3d& hit) const;
    void resetMouse(osgGA::GUIActionAdapter& aa);
    void clearEvents();
    void addMouseEvent(const osgGA::GUIEventAdapter& ea);
    const Action& getLastAction() const { return lastAction_; }
    double getFrameDelta() const { return frameDelta_; }
    const Task* getTask() const { return task_.get(); }
    bool isContinuous() const { return continuous_; }
    bool isThrown() const { return thrown_; }
    // True while the camera moves on its own from frame to frame: a flight,
    // a throw, a continuous drag or a timed key task.
    bool isMovingOnItsOwn() const {
        return settingViewpoint_ || thrown_ || continuous_ || (task_.valid() && task_->type != 0);
    }
    const osg::Vec3d& getGrabPoint() const { return grabPoint_; }

    // ---- 6. Navigation and terrain intersection
    // The terrain hit nearest to start (hits below height 0 moved up to 0).
    bool intersect(const osg::Vec3d& start, const osg::Vec3d& end, osg::Vec3d& hit) const;
    virtual void recenterOnView();
    virtual void rotate(double dx, double dy);
    virtual void zoom(double dx, double dy);
    virtual void pan(double dx, double dy);

protected:
    ~KSTEarthManipulator() override;

private:
    friend class CameraPostUpdateCallback;

    void reset();
    void applyDefaultConfiguration();
    bool establishCoordinateSystem();
    const osg::EllipsoidModel* ellipsoid() const;
    osg::Vec3d worldFromLatLonHeight(double latDeg, double lonDeg, double heightM) const;
    void latLonHeightFromWorld(const osg::Vec3d& w, double& latDeg, double& lonDeg, double& heightM) const;
    osg::Vec3d localUp(const osg::Vec3d& p) const;

    void flightStep();
    void applyViewpointNow(const Viewpoint& vp, double rollDeg, bool resetOrientation);
    void setCenterRotationAt(const osg::Vec3d& p);
    void updateRotationFromEye();

    void updateHeadingFromRotation(bool holdRoll);
    void updateRollFromRotation();
    void updateAnglesFromRotation();
    void updateEyeAngles();

    bool probeViewAxis(osg::Vec3d& dir, osg::Vec3d& hit) const;
    void recenterOrbitOnAxis();

    void handleFrame(osgGA::GUIActionAdapter& aa);
    bool handleInput(const osgGA::GUIEventAdapter& ea, osgGA::GUIActionAdapter& aa, Action& action);
    bool pointerIsMoving() const;
    bool pointerIsClick(const osgGA::GUIEventAdapter& ea) const;
    bool runDragAction(const Action& action);
    void scaleDeltas(const Action& action, double& dx, double& dy) const;
    void applyMotion(const Action& action, double dx, double dy);
    void applyContinuousMotion(const Action& action);
    bool runKeyAction(const Action& action, double duration);
    bool runScrollAction(const Action& action, double duration);
    bool runAction(const Action& action, double dx, double dy, double duration);
    bool advanceTask();
    bool runPointAction(const Action& action, float x, float y, osgViewer::View* view);

    // Input memory
    osg::ref_ptr<const osgGA::GUIEventAdapter> previousEvent_, latestEvent_, mouseDownEvent_;
    osg::Vec3d grabPoint_;
    Action lastAction_;
    osgViewer::View* view_ = nullptr;  // of the latest event, not owned

    // Scene attachment
    osg::observer_ptr<osg::Node> node_;
    osg::observer_ptr<osg::CoordinateSystemNode> csn_;
    osg::NodePath csnPath_;
    osg::observer_ptr<osg::Camera> camera_;

    // Frame timing (seconds); the first frame after a reset measures no delta.
    double previousFrameTime_ = 0, frameTime_ = 0, frameDelta_ = 0, frameFactor_ = 1.0;
    bool firstFrame_ = true;

    // Orbit
    osg::Vec3d center_;
    osg::Quat rotation_, centerRotation_;
    double distance_ = 1.0;
    double heading_ = 0, pitch_ = 0, roll_ = 0;  // radians

    // Eye
    osg::Vec3d eyePosition_;
    osg::Quat eyeRotation_;
    double eyeHeading_ = 0, eyePitch_ = 0, eyeRoll_ = 0;  // degrees
    bool eyeRotationMode_ = false;

    // Motion
    bool thrown_ = false, continuous_ = false;
    double continuousDx_ = 0, continuousDy_ = 0;
    osg::ref_ptr<Task> task_;

    // Flight
    bool settingViewpoint_ = false;
    Viewpoint startViewpoint_;
    double deltaHeading_ = 0, deltaPitch_ = 0, deltaRange_ = 0;
    osg::Vec3d deltaFocalPoint_;
    double flightStartTime_ = 0, flightDuration_ = 0, flightAcceleration_ = 0;

    // Pending and home viewpoints
    bool hasPendingViewpoint_ = false;
    Viewpoint pendingViewpoint_;
    double pendingDuration_ = 0;
    bool hasHomeViewpoint_ = false;
    Viewpoint homeViewpoint_;
    double homeDuration_ = 0;

    osg::ref_ptr<Settings> settings_;
};

// ---- 7. Pure helpers ---------------------------------------------------------------

// Heading, pitch and roll (radians) of a rotation relative to a local frame.
void rotationToHeadingPitchRoll(const osg::Quat& q, double& heading, double& pitch, double& roll);
// The flight's acceleration exponent from the change of the eye's height.
double flightAccelerationFor(const Viewpoint& from, const Viewpoint& to);
// Flight progress: smoothStep of the eased time (t outside 0..1 unchanged).
double flightProgress(double t, double acceleration);
// A difference of angles in degrees brought into [-180, 180].
double shortWayDeg(double deltaDeg);

}  // namespace KST
