// The seven planets: small textured spheres with red labels, placed each frame
// at their azimuth and elevation from the shared block.
#include <osg/Texture2D>
#include <osgDB/ReadFile>
#include <osgDB/Registry>
#include <osgText/Font>
#include <osgText/Text>

#include "sky/ephemeris/nodes/sky_nodes.h"

namespace osgEphemeris {

// Builds one transform per table entry, holding a sphere and its label at the local origin. Update
// then replaces only the transforms' matrices, so the spheres, textures and text are made once.
// Array position, table row and PlanetIndex have to stay in the same order, since getTransform and
// update both index by it.
Planets::Planets() {
    for (int p = 0; p < int(PlanetIndex::Count); ++p) {
        const PlanetEntry& entry = kPlanetTable[p];
        transforms[p] = new osg::MatrixTransform;
        transforms[p]->addChild(makePlanet(entry.label, entry.textureFile, planetSphereRadius(entry)));
        addChild(transforms[p].get());
    }
    // Keeps OSG from culling the group as a whole, by view or by its small size on screen.
    setCullingActive(false);
}

Planets::~Planets() = default;

void Planets::update(const EphemerisData* data) {
    if (!data) return;
    // The matrix function numbers bodies two higher than this array: transform 0 asks for index 2,
    // transform 1 for index 3.
    for (int p = 0; p < int(PlanetIndex::Count); ++p) transforms[p]->setMatrix(planetMatrix(data, p + 2));
}

osg::Matrixd Planets::planetMatrix(const EphemerisData* data, int index) {
    // The qualification is needed: inside the class the plain name finds this member instead of
    // the free function. Data must not be null here; update checks it beforehand.
    const SkyMatrix m = osgEphemeris::planetMatrix(*data, index);
    return osg::Matrixd(&m.m[0][0]);
}

// The group comes back without an owner, so the caller must attach it or hold it in a ref_ptr. A
// radius of zero or less gives a moon-sized sphere with medium steps.
osg::Group* Planets::makePlanet(const std::string& name, const std::string& textureFile, double radius) {
    osg::Group* group = new osg::Group;
    osg::ref_ptr<Sphere> sphere = radius > 0 ? new Sphere(radius, LargeSteps, FacingOut, BothHalves, false)
                                             : new Sphere(kMoonRadiusM, MidSteps, FacingOut, BothHalves, false);
    group->addChild(sphere.get());

    osg::ref_ptr<osg::Geode> label = new osg::Geode;
    osg::ref_ptr<osgText::Text> text = new osgText::Text;
    // Static, so the font search runs once, at the first planet, and the others reuse its result.
    static const std::string fontFile = findSkyFontFile("fonts/arial.ttf");
    if (!fontFile.empty()) text->setFont(fontFile);  // else the text library's own font
    text->setFontResolution(252, 252);
    text->setAlignment(osgText::Text::LEFT_BOTTOM);
    text->setAutoRotateToScreen(true);
    // The size set below counts in screen pixels, so a label stays 45 high however far away its
    // planet is.
    text->setCharacterSizeMode(osgText::Text::SCREEN_COORDS);
    text->setColor(osg::Vec4(1, 0, 0, 1));
    text->setText(name);
    text->setCharacterSize(45);
    text->setPosition(osg::Vec3(0, 0, 0));
    label->addDrawable(text.get());

    if (!textureFile.empty()) {
        // An unreadable image is no error: the sphere simply stays untextured.
        if (osg::ref_ptr<osg::Image> image = osgDB::readImageFile(textureFile, osgDB::Registry::instance()->getOptions()))
            sphere->getOrCreateStateSet()->setTextureAttributeAndModes(0, new osg::Texture2D(image.get()),
                                                                       osg::StateAttribute::ON);
    }
    group->addChild(label.get());
    return group;
}

}  // namespace osgEphemeris
