// upload_once_texture.h: a texture that lets its image go once its texture
// object exists in the context that draws it, for the sky's large pictures
// and tables. A globe draws in the one context it was made with, for as long
// as it lives, so the image is never uploaded again; OSG's own release waits
// for every context the process ever had, which a second globe (the start
// screen's, the object picker's) never fills. In the context made while the
// start screen waits the image stays until the view has taken that context:
// until then it may still be let go, and the view's own context would need
// the image again.
#pragma once

#include <osg/State>

#include "globe/gl_visual.h"

namespace KST {

template <class Base>
class UploadOnceTexture : public Base {
public:
    using Base::Base;
    void apply(osg::State& state) const override {
        Base::apply(state);
        if (this->_image.valid() && this->getTextureObject(state.getContextID()) && !isUntakenContextAhead(state))
            const_cast<UploadOnceTexture*>(this)->_image = nullptr;
    }
};

}  // namespace KST
