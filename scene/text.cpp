// text.cpp: KST::Text, KST::TextBase and ScaledText over osgText.

#include "scene/text.h"

#include <osg/Geode>
#include <osg/MatrixTransform>
#include <osg/Program>
#include <osgText/Text>

#include "project/globe_objects.h"
#include "project/project.h"
#include "scene/object_callbacks.h"
#include "scene/scene.h"

namespace KST {

namespace {

// Builds each text as a transform over a geode over one osgText drawable and keeps the drawable's
// look in step with the object's fields. The constructor assembles that chain with its render
// state and, where the globe offers an atmosphere, its shaders; buildNode then adds the depth mode
// and a nested cull callback. Setters either act on the drawable at once or store a value, as the
// colours do, for update to copy. The geode owns the drawable, and TextBase reaches it through a
// raw pointer.
constexpr int kTransmittanceUnit = 1;  // atmosphere tables of the text shaders
constexpr int kInscatterUnit = 2;
constexpr int kObjectRenderBin = 300;
constexpr float kCharacterHeightPerSize = 100.0f;
// The height setCharacterSize(10) would give: 10 x 100.
constexpr float kStartCharacterHeight = 1000.0f;
// Inverse of kCharacterHeightPerSize: a size of 12 makes a height of 1200, and at object scale 1
// the factor brings it back to 12.
constexpr double kTextScaleFactor = 0.01;  // object scale to transform scale
constexpr int kFontResolution = 64;
const char kDefaultFont[] = "fonts/arial.ttf";

// Follows the chain the constructor builds, first child and then first drawable; a missing link or
// a drawable of another type gives null.
osgText::Text* textOfNode(osg::Node* node) {
    osg::Group* group = node ? node->asGroup() : nullptr;
    osg::Geode* geode = group && group->getNumChildren() > 0 ? group->getChild(0)->asGeode() : nullptr;
    return geode && geode->getNumDrawables() > 0 ? dynamic_cast<osgText::Text*>(geode->getDrawable(0)) : nullptr;
}

}  // namespace

void TextBase::setAlignment(int alignment) {
    if (text) text->setAlignment(osgText::Text::AlignmentType(alignment));
}

void TextBase::setText(const std::u16string& string) {
    if (!text) return;
    osgText::String s;
    for (char16_t c : string) s.push_back(c);  // one glyph per UTF-16 unit, as the project stores texts
    text->setText(s);
}

void TextBase::setCharacterSize(float size) {
    if (text) text->setCharacterSize(size * kCharacterHeightPerSize);
}

Text::Text(Earth* earth) : Object(earth) {
    red = green = blue = 1.0;
    alpha = 1.0;
    osg::ref_ptr<osgText::Text> drawable = new osgText::Text;
    // update() rewrites the colours between frames; DYNAMIC makes a threaded viewer finish drawing
    // this object before the next update may change it.
    drawable->setDataVariance(osg::Object::DYNAMIC);
    drawable->setText("");
    drawable->setBackdropType(osgText::Text::OUTLINE);
    drawable->setBackdropOffset(0.1f, 0.1f);
    drawable->setCharacterSize(kStartCharacterHeight);
    if (!isStatic()) drawable->setCharacterSizeMode(osgText::Text::OBJECT_COORDS);
    drawable->setColor(osg::Vec4(red, green, blue, alpha));
    drawable->setBackdropColor(osg::Vec4(0, 0, 0, 0.5f));
    osg::ref_ptr<osg::Geode> geode = new osg::Geode;
    geode->addDrawable(drawable.get());
    // Both branches are MatrixTransforms, so the cast in update() accepts either kind.
    osg::ref_ptr<osg::MatrixTransform> transform =
        isStatic() ? new osg::MatrixTransform : new AutoRotateMatrixTransform;
    transform->addChild(geode.get());
    osg::StateSet* ss = transform->getOrCreateStateSet();
    ss->setMode(GL_LIGHTING, osg::StateAttribute::OFF);
    // Bin 300 draws after lower bins, OSG's usual opaque 0 and transparent 10 among them, and
    // sorting by depth blends overlapping texts from back to front.
    ss->setRenderBinDetails(kObjectRenderBin, "DepthSortedBin", osg::StateSet::USE_RENDERBIN_DETAILS);
    // Null without a globe, without the hook or when the hook has none to give; the text then gets
    // no program here.
    const ObjectAtmosphere* atmosphere =
        earth && earthHooks().atmosphere ? earthHooks().atmosphere(earth) : nullptr;
    if (atmosphere) {
        osg::ref_ptr<osg::Program> program = new osg::Program;
        // OVERRIDE lets this program win over one set lower down, such as on the drawable itself.
        ss->setAttributeAndModes(program.get(), osg::StateAttribute::ON | osg::StateAttribute::OVERRIDE);
        addObjectAtmosphereShaders(program.get(), *atmosphere, "#version 130\n#define ATMO\n",
                                   "/object/text_vert.glsl", "/object/text_frag.glsl");
        addObjectAtmosphereState(ss, *atmosphere, kTransmittanceUnit, kInscatterUnit, textAtmoStrengthUniform());
    }
    node = transform;
    text = drawable.get();
    // Has to follow the assignment of text, because setFont returns at once while that pointer is
    // null.
    setFont(kDefaultFont);
}

Text::~Text() = default;

bool Text::buildNode() {
    // The base goes first, since the steps below rely on node and on a cull callback already being
    // there.
    if (!Object::buildNode()) return false;
    // Static texts can be hidden by nearer geometry; the others draw over whatever is already on
    // the screen.
    node->getOrCreateStateSet()->setMode(GL_DEPTH_TEST, isStatic() ? osg::StateAttribute::ON
                                                                   : osg::StateAttribute::OFF);
    node->getCullCallback()->addNestedCallback(new ObjectReflectionCallback(this));
    return true;
}

void Text::setCastsShadow(bool on) { setNodeMaskBits(NodeMaskBits::kCastsShadowText, on); }
bool Text::castsShadow() { return hasNodeMaskBits(NodeMaskBits::kCastsShadowText); }
void Text::setReceivesShadow(bool on) { setReceivesShadowBit(NodeMaskBits::kReceivesShadowText, on); }
bool Text::receivesShadow() { return hasNodeMaskBits(NodeMaskBits::kReceivesShadowText); }

void Text::setOutline(bool on) {
    if (text) text->setBackdropType(on ? osgText::Text::OUTLINE : osgText::Text::NONE);
}

void Text::setBackdropColor(float r, float g, float b, float a) {
    backdropColor[0] = r, backdropColor[1] = g, backdropColor[2] = b, backdropColor[3] = a;
}

void Text::setFont(std::string fontPath) {
    if (!text) return;
    const std::string file = resolveFontFile(fontPath);
    // A font that cannot be resolved or read leaves the drawable's present one in place; the
    // resolution is set either way.
    osg::ref_ptr<osgText::Font> font = file.empty() ? nullptr : osgText::readRefFontFile(file);
    if (font) text->setFont(font);
    text->setFontResolution(kFontResolution, kFontResolution);
}

void Text::update() {
    if (!node) return;
    // Placement is tied to the bounding box, so it is done again only on an update that finds the
    // box invalid.
    if (dynamic_cast<osg::MatrixTransform*>(node.get()) && !boundingBox.valid())
        placeFlatObject(getBoundingBox(), scale * kTextScaleFactor, false, true);
    osgText::Text* drawable = textOfNode(node.get());
    if (!drawable) return;
    if (selectionState != 0) {
        // State 1 takes the current-object colour and 2 the highlight. Both draw at full opacity,
        // whatever the object's alpha.
        const osg::Vec3f tint = float(selectionState) > 1.0f ? highlightedObjectColor : currentObjectColor;
        drawable->setColor(osg::Vec4(tint, 1.0f));
        drawable->setBackdropColor(osg::Vec4(tint, 1.0f));
    } else {
        drawable->setColor(osg::Vec4(red, green, blue, alpha));
        drawable->setBackdropColor(osg::Vec4(backdropColor[0], backdropColor[1], backdropColor[2], backdropColor[3]));
    }
}

ScaledText::ScaledText(Earth* earth) : Text(earth), globe(earth) {}

ScaledText::~ScaledText() = default;

void ScaledText::update() {
    if (globe && scalingEnabled && earthHooks().cameraViewpoint) {
        double lat, lon, range, heading, pitch, roll;
        earthHooks().cameraViewpoint(globe, &lat, &lon, &range, &heading, &pitch, &roll);
    }
    Text::update();
}

void fillTextServices(GlobeObjectServices& services) {
    services.setTextFont = [](Object* object, const char* fontPath) {
        // A null path becomes an empty string, as std::string cannot be made from null; it
        // resolves to no file, so the font stays.
        if (auto* t = dynamic_cast<Text*>(object)) t->setFont(fontPath ? fontPath : "");
    };
}

}  // namespace KST
