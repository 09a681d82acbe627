// text.h: KST::Text, a line or block of text drawn with an outline backdrop
// on the globe or on the screen overlay; KST::TextBase, the operations on the
// text drawable; ScaledText, a text variant that draws like KST::Text.
//
// Font files named as the project names them ("fonts/arial.ttf", "times.ttf")
// resolve through fontconfig to their metric-compatible faces.
#pragma once

#include <cstdint>
#include <string>

#include "project/globe_objects.h"
#include "scene/object.h"

namespace osgText {
class Text;
}

struct GlobeObjectServices;

namespace KST {

// The text drawable and what acts on it directly; nothing while it is null.
class TextBase {
public:
    void setAlignment(int alignment);          // an osgText::Text::AlignmentType
    void setText(const std::u16string& string);
    void setCharacterSize(float size);          // character height = size x 100

    osgText::Text* text = nullptr;              // held by the geode
};

class Text : public Object, public TextBase {
public:
    explicit Text(Earth* earth);
    ~Text() override;

    void setCastsShadow(bool on) override;
    bool castsShadow() override;
    void setReceivesShadow(bool on) override;
    bool receivesShadow() override;
    void update() override;
    bool buildNode() override;

    void setOutline(bool on);
    void setBackdropColor(float r, float g, float b, float a);
    // A font file; names without a readable file resolve through fontconfig.
    void setFont(std::string fontPath);

    float backdropColor[4] = {0, 0, 0, 0.5f};
};

class ScaledText : public Text {
public:
    explicit ScaledText(Earth* earth);
    ~ScaledText() override;
    // Refreshes the camera viewpoint (bringing its range back into bounds), then updates as a text.
    void update() override;
    void setTag(int32_t value) { tag = value; }

    Earth* globe;
    uint8_t scalingEnabled = 1;
    int32_t tag = -1;
};

// The file of a font named by file or path: the path itself when it is a
// readable file, else fontconfig's match for the face the name stands for
// ("arial.ttf" -> Arial's metric twin); empty when nothing matches.
std::string resolveFontFile(const std::string& fontPath);
// Fills the text entries of the scene objects' service table (setTextFont).
void fillTextServices(GlobeObjectServices& services);

}  // namespace KST
