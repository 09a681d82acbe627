// ocean_gl_support.h: what the ocean's display tests share: a small off-screen
// viewer, the build's graphics folder and reading textures back.
#pragma once

#include <algorithm>
#include <cstdlib>
#include <filesystem>
#include <vector>

#include <osg/Camera>
#include <osg/GraphicsContext>
#include <osg/Texture2D>
#include <osg/Texture3D>
#include <osgViewer/Viewer>

namespace ocean_test {

inline std::filesystem::path buildGfx() {
    const char* bin = std::getenv("KST_BINARY_DIR");
    return std::filesystem::path(bin ? bin : ".") / "data" / "gfx";
}

// A single-threaded viewer on a small pbuffer (a hidden window where the
// display has no pbuffers) with the scene; null without a display.
inline osg::ref_ptr<osgViewer::Viewer> offscreenViewer(osg::Node* scene, int width, int height) {
    osg::ref_ptr<osgViewer::Viewer> viewer = new osgViewer::Viewer;
    viewer->setThreadingModel(osgViewer::Viewer::SingleThreaded);
    for (bool pbuffer : {true, false}) {
        osg::ref_ptr<osg::GraphicsContext::Traits> traits = new osg::GraphicsContext::Traits;
        traits->readDISPLAY();
        traits->setUndefinedScreenDetailsToDefaultScreen();
        traits->width = width;
        traits->height = height;
        traits->pbuffer = pbuffer;
        traits->windowDecoration = false;
        traits->doubleBuffer = !pbuffer;
        traits->alpha = 8;
        traits->depth = 24;
        osg::ref_ptr<osg::GraphicsContext> gc = osg::GraphicsContext::createGraphicsContext(traits.get());
        if (!gc.valid()) continue;
        osg::Camera* camera = viewer->getCamera();
        camera->setGraphicsContext(gc.get());
        camera->setViewport(0, 0, width, height);
        camera->setDrawBuffer(pbuffer ? GL_FRONT : GL_BACK);
        camera->setReadBuffer(pbuffer ? GL_FRONT : GL_BACK);
        camera->setProjectionMatrixAsPerspective(45.0, double(width) / height, 1.0, 1e8);
        viewer->setSceneData(scene);
        viewer->setCameraManipulator(nullptr);
        viewer->realize();
        if (viewer->isRealized()) return viewer;
    }
    return nullptr;
}

// Reads textures back (one level, 0 unless set, RGBA floats) after the camera has drawn.
class TextureReadBack : public osg::Camera::DrawCallback {
public:
    void operator()(osg::RenderInfo& renderInfo) const override {
        const unsigned id = renderInfo.getContextID();
        data.assign(textures.size(), {});
        for (size_t i = 0; i < textures.size(); ++i) {
            osg::Texture* t = textures[i].get();
            osg::Texture::TextureObject* object = t->getTextureObject(id);
            if (!object) continue;
            const GLenum target = t->getTextureTarget();
            int w = 0, h = 0, d = 1;
            if (auto* t2 = dynamic_cast<osg::Texture2D*>(t)) w = t2->getTextureWidth(), h = t2->getTextureHeight();
            if (auto* t3 = dynamic_cast<osg::Texture3D*>(t))
                w = t3->getTextureWidth(), h = t3->getTextureHeight(), d = t3->getTextureDepth();
            w = std::max(1, w >> level), h = std::max(1, h >> level);
            data[i].assign(size_t(4) * w * h * d, 0.0f);
            glBindTexture(target, object->id());
            glGetTexImage(target, level, GL_RGBA, GL_FLOAT, data[i].data());
            glBindTexture(target, 0);
        }
    }
    std::vector<osg::ref_ptr<osg::Texture>> textures;
    int level = 0;  // the mipmap level read (of 2D textures)
    mutable std::vector<std::vector<float>> data;
};

}  // namespace ocean_test
