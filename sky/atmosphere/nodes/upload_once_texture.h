// upload_once_texture.h: a texture that lets its image go once its texture
// object exists in the context that draws it, for the sky's large pictures
// and tables. A globe draws in the one context it was made with, for as long
// as it lives, so the image is never uploaded again; OSG's own release waits
// for every context the process ever had, which a second globe (the start
// screen's, the object picker's) never fills.
#pragma once

#include <osg/State>

namespace KST {

template <class Base>
class UploadOnceTexture : public Base {
public:
    using Base::Base;
    void apply(osg::State& state) const override {
        Base::apply(state);
        if (this->_image.valid() && this->getTextureObject(state.getContextID()))
            const_cast<UploadOnceTexture*>(this)->_image = nullptr;
    }
};

}  // namespace KST
