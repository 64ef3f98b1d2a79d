#pragma once
// A coloured rectangle, or a picture tinted by the colour: a sprite asset from the scene, or a
// picture made at run time (a downloaded icon) which takes precedence while set.
#include "engine/core/object.h"
#include "engine/ui/picture.h"

#include <memory>

namespace ws {

class Image : public Behaviour {
public:
    Color color{1, 1, 1, 1};
    std::shared_ptr<Sprite> sprite;
    bool raycastTarget = true;
    bool preserveAspect = false;
    float cornerRadius = 0; // canvas units; rounds the rectangle or the picture's corners

    void setPicture(std::shared_ptr<const Picture> p) { picture_ = std::move(p); }
    const std::shared_ptr<const Picture>& runtimePicture() const { return picture_; }
    // What to draw: the run-time picture, else the sprite's pixels, else nullptr (plain colour).
    std::shared_ptr<const Picture> picture() const;
    // Pixel size of what is shown (0, 0 for a plain colour).
    Vec2 nativeSize() const;

private:
    std::shared_ptr<const Picture> picture_;
};

} // namespace ws
