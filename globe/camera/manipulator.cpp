// The manipulator's actions, settings and bindings, construction, reset and
// the attachment to the scene's coordinate system node.
#include "globe/camera/manipulator.h"

#include <osg/Notify>
#include <osg/Timer>

namespace KST {

namespace {

using GEA = osgGA::GUIEventAdapter;

// Direction of each action type, indexed by ActionType.
const ActionDirection kActionDirections[] = {
    ActionDirection::None,  ActionDirection::None,  ActionDirection::None,                          // None, Home, GoTo
    ActionDirection::None,  ActionDirection::Left,  ActionDirection::Right, ActionDirection::Up,    // Pan..PanUp
    ActionDirection::Down,                                                                          // PanDown
    ActionDirection::None,  ActionDirection::Left,  ActionDirection::Right, ActionDirection::Up,    // Rotate..RotateUp
    ActionDirection::Down,                                                                          // RotateDown
    ActionDirection::None,  ActionDirection::Up,    ActionDirection::Down,                          // Zoom, ZoomIn, ZoomOut
};
// The table is indexed by the enum's value, so an action type added without a direction stops the
// build. The order of the entries is not checked and has to follow the enum by hand.
static_assert(sizeof kActionDirections / sizeof kActionDirections[0] == size_t(ActionType::Count),
              "one direction per action type");

// Left and right bits of the modifier pairs, in the order they are expanded.
struct ModifierPair {
    int32_t left, right;
};
const ModifierPair kModifierPairs[] = {
    {GEA::MODKEY_LEFT_CTRL, GEA::MODKEY_RIGHT_CTRL},   {GEA::MODKEY_LEFT_ALT, GEA::MODKEY_RIGHT_ALT},
    {GEA::MODKEY_LEFT_SHIFT, GEA::MODKEY_RIGHT_SHIFT}, {GEA::MODKEY_LEFT_META, GEA::MODKEY_RIGHT_META},
    {GEA::MODKEY_LEFT_HYPER, GEA::MODKEY_RIGHT_HYPER},
};

// Lock keys say nothing about what the user holds; X11 reports Num Lock
// whenever it is on, so a lookup ignores both lock bits.
constexpr int32_t kLockKeyBits = GEA::MODKEY_NUM_LOCK | GEA::MODKEY_CAPS_LOCK;

// An event normally carries the bit of the one side that is held, while a binding for MODKEY_CTRL
// carries both. Such a spec is spread into right only, left only and both, so an exact comparison
// finds it whichever key is down. Each recursion clears one bit of a full pair, so it ends.
void expandSpec(const InputSpec& spec, std::vector<InputSpec>& out) {
    for (const ModifierPair& pair : kModifierPairs) {
        if ((spec.modKeyMask & pair.left) && (spec.modKeyMask & pair.right)) {
            InputSpec rightOnly = spec, leftOnly = spec;
            rightOnly.modKeyMask &= ~pair.left;
            leftOnly.modKeyMask &= ~pair.right;
            expandSpec(rightOnly, out);
            expandSpec(leftOnly, out);
            // The recursive calls take care of the remaining pairs; going on here would add some
            // specs twice.
            break;
        }
    }
    // Reached for every spec: the sole result when no pair is complete, otherwise the case of both
    // keys held together.
    out.push_back(spec);
}

// One clock for the whole program, not one per manipulator. Null means OSG's own timer.
KSTEarthManipulator::Clock clockInUse = nullptr;

}  // namespace

// ---- Actions -----------------------------------------------------------------------

Action::Action(ActionType t, ActionOptions opts) : type(t), options(std::move(opts)) {
    // A value outside the enum, even a negative one, becomes an index too large for the table and
    // gets no direction.
    const size_t i = size_t(t);
    direction = i < size_t(ActionType::Count) ? kActionDirections[i] : ActionDirection::None;
}

// Every option value is stored as a double, and the bool and int getters go through here. When an
// id is listed twice, the first one counts.
double Action::getDoubleOption(ActionOptionId id, double def) const {
    for (const ActionOption& o : options)
        if (o.id == id) return o.value;
    return def;
}

bool Action::getBoolOption(ActionOptionId id, bool def) const { return getDoubleOption(id, def ? 1.0 : 0.0) != 0.0; }

// The fraction is cut off, not rounded: 2.9 gives 2.
int32_t Action::getIntOption(ActionOptionId id, int32_t def) const { return int32_t(getDoubleOption(id, def)); }

// One object that lives as long as the program, so getAction can return a reference to it when
// nothing matches.
const Action& noneAction() {
    static const Action none;
    return none;
}

// ---- Settings ----------------------------------------------------------------------

KSTEarthManipulator::Settings::Settings(const Settings& rhs)
    : osg::Referenced(),
      bindings(rhs.bindings),
      singleAxisRotation(rhs.singleAxisRotation),
      throwingEnabled(rhs.throwingEnabled),
      mouseSensitivity(rhs.mouseSensitivity),
      keyboardSensitivity(rhs.keyboardSensitivity),
      scrollSensitivity(rhs.scrollSensitivity),
      minPitch(rhs.minPitch),
      maxPitch(rhs.maxPitch),
      minDistance(rhs.minDistance),
      maxDistance(rhs.maxDistance) {}

// Adds to the list without replacing anything. getAction takes the first match, so when an input
// is bound twice the earlier binding stays in force.
void KSTEarthManipulator::Settings::bind(const InputSpec& spec, const Action& action) {
    std::vector<InputSpec> specs;
    expandSpec(spec, specs);
    for (const InputSpec& s : specs) bindings.emplace_back(s, action);
}

// This helper and the ones after it differ in the event type they bind and in what the second
// field of the spec holds: a button mask, a key or a scroll motion.
void KSTEarthManipulator::Settings::bindMouse(ActionType type, int32_t buttonMask, int32_t modKeyMask,
                                              const ActionOptions& options) {
    bind({GEA::DRAG, buttonMask, modKeyMask}, Action(type, options));
}

void KSTEarthManipulator::Settings::bindMouseDoubleClick(ActionType type, int32_t buttonMask, int32_t modKeyMask,
                                                         const ActionOptions& options) {
    bind({GEA::DOUBLECLICK, buttonMask, modKeyMask}, Action(type, options));
}

void KSTEarthManipulator::Settings::bindMouseClick(ActionType type, int32_t buttonMask, int32_t modKeyMask,
                                                   const ActionOptions& options) {
    bind({kClickEvent, buttonMask, modKeyMask}, Action(type, options));
}

void KSTEarthManipulator::Settings::bindKey(ActionType type, int32_t key, int32_t modKeyMask,
                                            const ActionOptions& options) {
    bind({GEA::KEYDOWN, key, modKeyMask}, Action(type, options));
}

void KSTEarthManipulator::Settings::bindScroll(ActionType type, int32_t motion, int32_t modKeyMask,
                                               const ActionOptions& options) {
    bind({GEA::SCROLL, motion, modKeyMask}, Action(type, options));
}

// Modifiers have to match exactly once the lock bits are gone. Left Ctrl with Num Lock on is
// looked up as left Ctrl alone and finds a binding made with MODKEY_CTRL through its left-only
// copy; plain dragging does not find it. The result refers to the stored action and is no copy.
const Action& KSTEarthManipulator::Settings::getAction(int32_t eventType, int32_t inputMask, int32_t modKeyMask) const {
    const InputSpec wanted{eventType, inputMask, modKeyMask & ~kLockKeyBits};
    for (const auto& binding : bindings)
        if (binding.first == wanted) return binding.second;
    return noneAction();
}

// ---- Clock -------------------------------------------------------------------------

void KSTEarthManipulator::setClock(Clock clock) { clockInUse = clock; }

double KSTEarthManipulator::now() { return clockInUse ? clockInUse() : osg::Timer::instance()->time_s(); }

// ---- Construction, reset, attachment -------------------------------------------------

KSTEarthManipulator::KSTEarthManipulator() {
    lastAction_ = noneAction();
    reset();
    applyDefaultConfiguration();
}

KSTEarthManipulator::~KSTEarthManipulator() = default;

// Starts from a new Settings object, so bindings and limits set before are dropped, not merged.
void KSTEarthManipulator::applyDefaultConfiguration() {
    settings_ = new Settings;
    Settings& s = *settings_;
    const ActionOptions continuous{{ActionOptionId::continuous, 1.0}};
    s.bindKey(ActionType::Home, ' ');
    s.bindMouse(ActionType::Pan, GEA::LEFT_MOUSE_BUTTON);
    s.bindMouse(ActionType::Rotate, GEA::RIGHT_MOUSE_BUTTON, 0, continuous);
    // The modifier names both Ctrl keys, so this one call stores three bindings.
    s.bindMouse(ActionType::Rotate, GEA::LEFT_MOUSE_BUTTON, GEA::MODKEY_CTRL, continuous);
    s.bindScroll(ActionType::ZoomIn, GEA::SCROLL_DOWN);
    s.bindScroll(ActionType::ZoomOut, GEA::SCROLL_UP);
    s.bindKey(ActionType::PanLeft, GEA::KEY_Left);
    s.bindKey(ActionType::PanRight, GEA::KEY_Right);
    s.bindKey(ActionType::PanUp, GEA::KEY_Up);
    s.bindKey(ActionType::PanDown, GEA::KEY_Down);
    s.bindMouseDoubleClick(ActionType::GoTo, GEA::LEFT_MOUSE_BUTTON, 0, {{ActionOptionId::rangeFactor, 0.4}});
    // The factor is the reciprocal of the left button's, 0.4 × 2.5 = 1; change the two together to
    // keep them so.
    s.bindMouseDoubleClick(ActionType::GoTo, GEA::RIGHT_MOUSE_BUTTON, 0, {{ActionOptionId::rangeFactor, 2.5}});
    s.bindMouseDoubleClick(ActionType::GoTo, GEA::LEFT_MOUSE_BUTTON, GEA::MODKEY_CTRL,
                           {{ActionOptionId::rangeFactor, 2.5}});
    s.setThrowingEnabled(true);
}

// Puts motion, task, angles and eye back to the start but leaves settings, home viewpoint and
// attached node alone. It also forgets a pending viewpoint, so a caller that still needs one has
// to save the flag first, as setNode does.
void KSTEarthManipulator::reset() {
    distance_ = 1.0;
    thrown_ = continuous_ = false;
    task_ = new Task;
    lastAction_ = noneAction();
    settingViewpoint_ = false;
    frameDelta_ = 0.0;
    frameFactor_ = 1.0;
    firstFrame_ = true;
    heading_ = pitch_ = roll_ = 0.0;
    hasPendingViewpoint_ = false;
    // A starting pose that needs no coordinate system. On an Earth-sized ellipsoid in metres the
    // eye is about 9,600 km above latitude 0, longitude 0.
    eyePosition_.set(16000000.0, 0.0, 0.0);
    eyeRotation_.makeRotate(osg::PI_2, osg::Vec3d(0, 0, 1));
    eyeRotationMode_ = false;
}

void KSTEarthManipulator::setNode(osg::Node* node) {
    node_ = node;
    // Has to be cleared before establishCoordinateSystem is called, which does its search only
    // while csn_ is not valid.
    csn_ = nullptr;
    csnPath_.clear();
    // A viewpoint set before attachment waits for the coordinate system.
    const bool pending = hasPendingViewpoint_;
    reset();
    // reset drops only the flag; the pending viewpoint and its duration are still in their fields,
    // so restoring the flag is enough.
    hasPendingViewpoint_ = pending;
    establishCoordinateSystem();
}

osg::Node* KSTEarthManipulator::getNode() { return node_.get(); }

namespace {

// Depth first, the node itself included: the first match in child order wins, even if another lies
// nearer the top in a later branch. The node must not be null.
osg::CoordinateSystemNode* findCsnBelow(osg::Node* n) {
    if (auto* csn = dynamic_cast<osg::CoordinateSystemNode*>(n)) return csn;
    if (osg::Group* g = n->asGroup())
        for (unsigned i = 0; i < g->getNumChildren(); ++i)
            if (osg::CoordinateSystemNode* csn = findCsnBelow(g->getChild(i))) return csn;
    return nullptr;
}

// Follows each parent up to the root before trying the next one, so with several parents the
// result is the first found and not necessarily the nearest. The node itself is not tested.
osg::CoordinateSystemNode* findCsnAbove(osg::Node* n) {
    for (unsigned i = 0; i < n->getNumParents(); ++i) {
        osg::Group* p = n->getParent(i);
        if (auto* csn = dynamic_cast<osg::CoordinateSystemNode*>(p)) return csn;
        if (osg::CoordinateSystemNode* csn = findCsnAbove(p)) return csn;
    }
    return nullptr;
}

}  // namespace

// Looks for the coordinate system below the attached node first, then above it, and moves the view
// to its first viewpoint. Once csn_ is valid a further call only reports the state, so it can be
// repeated; false means that no system was found or the node is gone.
bool KSTEarthManipulator::establishCoordinateSystem() {
    osg::ref_ptr<osg::Node> node;
    // lock takes a counted reference, so the node cannot be deleted during the search.
    if (!csn_.valid() && node_.lock(node)) {
        osg::CoordinateSystemNode* csn = findCsnBelow(node.get());
        if (!csn) csn = findCsnAbove(node.get());
        if (csn) {
            csn_ = csn;
            // From here on getNode returns the coordinate system node, not the node passed to
            // setNode.
            node_ = csn;
            osg::NodePathList paths = csn->getParentalNodePaths();
            // A node with several parents has several paths, and only the first is kept.
            if (!paths.empty()) csnPath_ = paths.front();
            if (!hasHomeViewpoint_) {
                // With no home set, the pending viewpoint becomes the home. Clearing the flag
                // sends the code below into its home branch, so the viewpoint is not applied
                // twice.
                if (hasPendingViewpoint_) {
                    setHomeViewpoint(pendingViewpoint_, pendingDuration_);
                    hasPendingViewpoint_ = false;
                } else if (const osg::EllipsoidModel* e = csn->getEllipsoidModel()) {
                    // The range is three equatorial radii, about 19,134 km for a radius of
                    // 6,378,137 m.
                    setHomeViewpoint(Viewpoint(osg::Vec3d(-90.0, 0.0, 0.0), 0.0, -89.0, 3.0 * e->getRadiusEquator()));
                } else {
                    // Without an ellipsoid the home is fitted to the scene's bounds: a radius of
                    // 500 gives a range of 1000.
                    const osg::BoundingSphere& bs = csn->getBound();
                    setHomeViewpoint(Viewpoint(bs.center(), 0.0, -89.9, 2.0 * bs.radius()));
                }
            }
            // Still set only when a home existed before; the pending viewpoint is then shown and
            // the home stays as it was.
            if (hasPendingViewpoint_) {
                hasPendingViewpoint_ = false;
                setViewpoint(pendingViewpoint_, 0.0, pendingDuration_, true);
            } else {
                setViewpoint(homeViewpoint_, 0.0, homeDuration_, true);
            }
        }
        updateHeadingFromRotation(false);
        OSG_INFO << "[KSTEarthManipulator] new CSN established." << std::endl;
    }
    return csn_.valid() && node_.valid();
}

// Null before attachment and also for a coordinate system without an ellipsoid. The two
// conversions below use the result unchecked, so call them only when it is not null.
const osg::EllipsoidModel* KSTEarthManipulator::ellipsoid() const {
    return csn_.valid() ? csn_->getEllipsoidModel() : nullptr;
}

osg::Vec3d KSTEarthManipulator::worldFromLatLonHeight(double latDeg, double lonDeg, double heightM) const {
    osg::Vec3d w;
    ellipsoid()->convertLatLongHeightToXYZ(osg::DegreesToRadians(latDeg), osg::DegreesToRadians(lonDeg), heightM,
                                           w.x(), w.y(), w.z());
    return w;
}

void KSTEarthManipulator::latLonHeightFromWorld(const osg::Vec3d& w, double& latDeg, double& lonDeg,
                                                double& heightM) const {
    // OSG writes radians into latDeg and lonDeg; they hold degrees only after the two conversions
    // that follow. The height needs none.
    ellipsoid()->convertXYZToLatLongHeight(w.x(), w.y(), w.z(), latDeg, lonDeg, heightM);
    latDeg = osg::RadiansToDegrees(latDeg);
    lonDeg = osg::RadiansToDegrees(lonDeg);
}

// On an ellipsoid this is the surface normal, which away from the equator and the poles differs a
// little from the direction out of the centre. Without an ellipsoid the scene counts as flat, with
// z up everywhere.
osg::Vec3d KSTEarthManipulator::localUp(const osg::Vec3d& p) const {
    osg::Vec3d up = ellipsoid() ? ellipsoid()->computeLocalUpVector(p.x(), p.y(), p.z()) : osg::Vec3d(0, 0, 1);
    up.normalize();
    return up;
}

}  // namespace KST
