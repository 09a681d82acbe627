// The visitors that prepare, reset, rescale, freeze and strip a model's
// particle systems and textures.

#include <gtest/gtest.h>

#include <filesystem>
#include <fstream>

#include <osg/Geode>
#include <osg/Program>
#include <osgParticle/ModularEmitter>
#include <osgParticle/ParticleSystem>

#include "scene/clw/clw_builder.h"
#include "platform/platform.h"
#include "scene/scene.h"
#include "tests/scene/clw_fixtures.h"

namespace {

// A model subgraph with one kind-2 emitter at scale 2 and a few live
// particles made from its template.
struct ParticleModel {
    // The only owner here: emitter and system are plain pointers into this graph and stay valid as
    // long as root does.
    osg::ref_ptr<osg::MatrixTransform> root;
    osgParticle::ModularEmitter* emitter = nullptr;
    osgParticle::ParticleSystem* system = nullptr;

    ParticleModel() {
        ClwWriter w = squareWriter();
        ClwWriteEmitter e;
        e.kind = 2, e.scale = 2.0f;
        w.addEmitters({e});
        CLWModel m;
        EXPECT_EQ(readBytes(w.bytes(), m), CLWStatus::Ok);
        root = CLWSceneBuilder("", "", &m, nullptr);
        // Takes the first emitter among the direct children; one placed deeper in the graph would
        // not be found.
        for (unsigned i = 0; i < root->getNumChildren(); ++i)
            if (!emitter) emitter = dynamic_cast<osgParticle::ModularEmitter*>(root->getChild(i));
        system = emitter->getParticleSystem();
        for (int i = 0; i < 3; ++i) {
            // Particles are created by hand because no frame runs here to let the emitter produce
            // them.
            osgParticle::Particle* p = system->createParticle(&emitter->getParticleTemplate());
            p->setPosition(osg::Vec3(1.0f + i, 2, 3));
            p->setVelocity(osg::Vec3(0, 0, 1.0f + i));
            // A range unlike the template's shows whether a visitor sets the size or multiplies
            // it: 7 .. 9 scaled would never give the expected 1.6 .. 2.0.
            p->setSizeRange(osgParticle::rangef(7, 9));  // whatever it had before
        }
    }
};

TEST(ParticleVisitors, ScaleTwoToFour) {
    ParticleModel model;
    const osg::Vec3d centre(1, 2, 0);
    // Arguments are the centre, the new scale and the old one. Positions and velocities change by
    // the ratio 4 / 2 = 2, while sizes come from the new scale alone: 0.4 * 4 = 1.6 and 0.5 * 4 =
    // 2.
    ScaleParticleSystemVisitor visitor(centre, 4.0, 2.0);
    model.root->accept(visitor);
    // The model's range for kind 2 at emitter scale 2 is 0.4 .. 0.5: four
    // times it now. The particles, reached through both the normal and the
    // reflection group, move once.
    EXPECT_FLOAT_EQ(model.emitter->getParticleTemplate().getSizeRange().minimum, 1.6f);
    EXPECT_FLOAT_EQ(model.emitter->getParticleTemplate().getSizeRange().maximum, 2.0f);
    for (int i = 0; i < 3; ++i) {
        const osgParticle::Particle* p = model.system->getParticle(i);
        EXPECT_FLOAT_EQ(p->getSizeRange().minimum, 1.6f);
        EXPECT_FLOAT_EQ(p->getSizeRange().maximum, 2.0f);
        // Particle 1 starts at (2, 2, 3), which is (1, 0, 3) from the centre. Doubled and added
        // back that is (3, 2, 6). Moving it twice would put z at 12.
        EXPECT_EQ(p->getPosition(), osg::Vec3(1.0f + 2 * i, 2, 6));  // twice as far from the centre
        EXPECT_EQ(p->getVelocity(), osg::Vec3(0, 0, 2.0f + 2 * i));
    }
    // Old scale 0: ratio 1, positions stay; sizes still follow the new scale.
    ScaleParticleSystemVisitor fromZero(centre, 1.0, 0.0);
    // Dividing by the old scale is impossible here. Particle 1 stays at (3, 2, 6) from the first
    // pass, and its largest size becomes 0.5 * 1.
    model.root->accept(fromZero);
    EXPECT_EQ(model.system->getParticle(1)->getPosition(), osg::Vec3(3, 2, 6));
    EXPECT_FLOAT_EQ(model.system->getParticle(1)->getSizeRange().maximum, 0.5f);
}

// Freezing stops a particle system without removing its particles, so showing it again only has to
// lift the freeze.
TEST(ParticleVisitors, ShowAndReset) {
    ParticleModel model;
    ShowParticleSystemVisitor hide(false);
    model.root->accept(hide);
    EXPECT_TRUE(model.system->isFrozen());
    ShowParticleSystemVisitor show(true);
    model.root->accept(show);
    EXPECT_FALSE(model.system->isFrozen());

    ResetParticleSystemVisitor reset;
    model.root->accept(reset);
    // Besides killing the live particles, the visitor leaves a reset time on the emitter.
    EXPECT_DOUBLE_EQ(model.emitter->getResetTime(), 0.1);
    // Killed particles die at their next update.
    for (int i = 0; i < model.system->numParticles(); ++i) {
        osgParticle::Particle* p = model.system->getParticle(i);
        // Killing only marks a particle; it still counts as alive until this call handles the
        // mark.
        p->update(0.01, false);
        EXPECT_FALSE(p->isAlive());
    }
}

// Runs the visitor twice over the same model, first without an atmosphere and then with one, so
// the second pass also has to replace what the first one set.
TEST(ParticleVisitors, PrepareWithAndWithoutAtmosphere) {
    ParticleModel model;
    ParticleSystemVisitor plain(false, nullptr);
    model.root->accept(plain);
    // Fetched once and used after both passes, so the visitor has to change this state set in
    // place.
    const osg::StateSet* ss = model.system->getStateSet();
    // PROTECTED keeps an overriding state further up the graph from switching culling or the alpha
    // test back on.
    EXPECT_EQ(ss->getMode(GL_CULL_FACE), osg::StateAttribute::OFF | osg::StateAttribute::PROTECTED);
    EXPECT_EQ(ss->getMode(GL_ALPHA_TEST), osg::StateAttribute::OFF | osg::StateAttribute::PROTECTED);
    EXPECT_FALSE(model.system->getDoublePassRendering());
    auto* program = dynamic_cast<const osg::Program*>(ss->getAttribute(osg::StateAttribute::PROGRAM));
    ASSERT_TRUE(program);
    // A program without shaders makes OSG draw with the fixed pipeline, so the particles do not
    // inherit a program from a parent node.
    EXPECT_EQ(program->getNumShaders(), 0u);
    EXPECT_FALSE(ss->getUniform("hdrExposure"));

    TempFolder gfx("kst-clw-gfx");
    std::filesystem::create_directories(gfx.path / "object");
    // Only the fragment text is written. The second shader has no file of its own here, so its
    // expected source below ends after the common text.
    std::ofstream(gfx.path / "object" / "particles_frag.glsl") << "void main(){}\n";
    KST::ObjectAtmosphere atmosphere;
    atmosphere.gfxFolder = gfx.path.string();
    atmosphere.commonSource = "//common\n";
    atmosphere.worldSunDir = new osg::Uniform("worldSunDir", osg::Vec3f(0, 0, 1));
    ParticleSystemVisitor prepared(true, &atmosphere);
    model.root->accept(prepared);
    EXPECT_TRUE(model.system->getDoublePassRendering());
    // Fetched again because the second pass may have put a new program on the state set.
    program = dynamic_cast<const osg::Program*>(ss->getAttribute(osg::StateAttribute::PROGRAM));
    ASSERT_EQ(program->getNumShaders(), 2u);
    // The texts are joined in a fixed order: the define, then the common source, then the file.
    // The define must come first so that the following texts can test it.
    EXPECT_EQ(program->getShader(0)->getShaderSource(), "#define ATMO\n//common\nvoid main(){}\n");
    EXPECT_EQ(program->getShader(1)->getShaderSource(), "#define ATMO\n//common\n");
    float exposure = 0;
    ss->getUniform("hdrExposure")->get(exposure);
    EXPECT_FLOAT_EQ(exposure, 0.4f);
    // Comparing pointers shows that the uniform is shared, not copied, so a later change of the
    // sun direction also reaches the particles.
    EXPECT_EQ(ss->getUniform("worldSunDir"), atmosphere.worldSunDir.get());
    EXPECT_EQ(ss->getUniform("u_particleAtmoStrength"), KST::particleAtmoStrengthUniform());
    int sampler = 0;
    ss->getUniform("inscatterSampler")->get(sampler);
    // The sampler holds the number of a texture unit, so the inscatter table has to be bound to
    // unit 2.
    EXPECT_EQ(sampler, 2);
}

TEST(ParticleVisitors, StripTexturesRemovesUnitZero) {
    TempFolder dir("kst-clw-strip");
    ClwWriter w;
    w.addPoints(squarePoints());
    w.addTexture("t.png");
    w.addPolygons({triangle(0, 1, 2, 0)});
    CLWModel m;
    ASSERT_EQ(readBytes(w.bytes(), m), CLWStatus::Ok);
    // No image file: the white normal and specular maps still sit on units 1 and 2.
    osg::ref_ptr<osg::Texture2D> white = new osg::Texture2D;
    osg::ref_ptr<osg::MatrixTransform> root = CLWSceneBuilder("", dir.path.string(), &m, nullptr);
    // This path follows the order in which the builder adds its nodes; a new child placed before
    // the geometry breaks it.
    osg::Geode* geode = root->getChild(1)->asGroup()->getChild(0)->asGeode();
    osg::StateSet* ss = geode->getDrawable(0)->getOrCreateStateSet();
    // Both units get a texture by hand, so the test does not depend on what the builder put there.
    // Only unit 0 may lose it.
    ss->setTextureAttributeAndModes(0, white.get());
    ss->setTextureAttributeAndModes(1, white.get());
    StripTexturesVisitor strip;
    root->accept(strip);
    EXPECT_FALSE(ss->getTextureAttribute(0, osg::StateAttribute::TEXTURE));
    EXPECT_TRUE(ss->getTextureAttribute(1, osg::StateAttribute::TEXTURE));
}

// The build's particle atlas: 256 x 256 RGBA in 4 x 4 tiles, each a white
// shape of its own inside its tile, read as the program reads it at start-up.
TEST(ParticleAtlas, SixteenWhiteShapesEachInsideItsTile) {
    const char* bin = std::getenv("KST_BINARY_DIR");
    ASSERT_NE(bin, nullptr);
    // Loading fills a shared texture that getParticleTexture() then returns, so this call has to
    // come first.
    loadParticleTexture(programPath(std::filesystem::path(bin) / "data" / "gfx" / "particles.tga").c_str());
    ASSERT_NE(getParticleTexture(), nullptr);
    const osg::Image* image = getParticleTexture()->getImage();
    ASSERT_NE(image, nullptr) << "particles.tga missing from the data folder";
    // The tile loops below index up to pixel 255 in both directions and read four bytes per pixel,
    // so a wrong size or format has to stop the test here.
    ASSERT_EQ(image->s(), 256);
    ASSERT_EQ(image->t(), 256);
    ASSERT_EQ(image->getPixelFormat(), GLenum(GL_RGBA));
    std::vector<std::vector<uint8_t>> alphas;
    for (int ty = 0; ty < 4; ++ty)
        for (int tx = 0; tx < 4; ++tx) {
            // Collects the tile's 4096 alpha values row by row, pixel (x, y) at index y * 64 + x.
            // The corner indices below follow from that: 0, 63, 4032 and 4095.
            std::vector<uint8_t> alpha;
            int opaque = 0;
            for (int y = 0; y < 64; ++y)
                for (int x = 0; x < 64; ++x) {
                    const uint8_t* p = image->data(tx * 64 + x, ty * 64 + y);
                    alpha.push_back(p[3]);
                    // Counts pixels above a quarter of full alpha, so a faint haze alone does not
                    // pass as a shape.
                    opaque += p[3] > 64;
                    // Colour is checked only where something shows; fully transparent pixels may
                    // hold any value.
                    if (p[3] > 0) { EXPECT_TRUE(p[0] == 255 && p[1] == 255 && p[2] == 255); }
                }
            SCOPED_TRACE("tile " + std::to_string(tx) + ", " + std::to_string(ty));
            EXPECT_GT(opaque, 40) << "the shape shows";
            for (int corner : {0, 63, 64 * 63, 64 * 64 - 1}) EXPECT_EQ(alpha[size_t(corner)], 0) << "kept inside the tile";
            alphas.push_back(alpha);
        }
    // Compares every pair once, 16 * 15 / 2 = 120 in all, so a tile repeated anywhere in the atlas
    // is reported with both its numbers.
    for (size_t i = 0; i < alphas.size(); ++i)
        for (size_t j = i + 1; j < alphas.size(); ++j) EXPECT_NE(alphas[i], alphas[j]) << i << " and " << j;
}

}  // namespace
