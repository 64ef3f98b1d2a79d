/*
 * Picks an Image's pixels and their size in the same order, run-time picture before sprite, so the
 * two answers agree.
 */
#include "engine/ui/image.h"

namespace ws {

std::shared_ptr<const Picture> Image::picture() const {
    if (picture_) return picture_;
    if (sprite) return sprite->picture();
    return nullptr;
}

Vec2 Image::nativeSize() const {
    if (picture_) return Vec2(float(picture_->width), float(picture_->height));
    if (sprite) return Vec2(float(sprite->width), float(sprite->height));
    return Vec2(0, 0);
}

} // namespace ws
