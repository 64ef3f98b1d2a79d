/*
 * Watches the lock button from frame to frame and, when its visibility changes, recolours this
 * object's image and switches the lock icon. The colour found at start is kept as the one to
 * restore, so it must be read before the first apply() overwrites it.
 */
#include "game/menus/locked_play_look.h"

#include "engine/core/registry.h"
#include "engine/ui/image.h"

namespace ws {

void LockedPlayLook::onStart() {
    if (auto* img = getComponent<Image>()) normal_ = img->color;
    locked = false;
    apply(LockButton && LockButton->activeInHierarchy());
}

void LockedPlayLook::onUpdate() {
    // An unset lock button counts as unlocked, which leaves the normal colour in place.
    const bool now = LockButton && LockButton->activeInHierarchy();
    if (now != locked) apply(now);
}

void LockedPlayLook::apply(bool on) {
    locked = on;
    if (auto* img = getComponent<Image>()) img->color = on ? lockedColor : normal_;
    if (SceneObject* icon = LockIcon.get(); icon && icon->activeSelf() != on) icon->setActive(on);
}

void registerLockedPlayLook() {
    types()
        .add<LockedPlayLook>("LockedPlayLook")
        .field("LockButton", &LockedPlayLook::LockButton)
        .field("LockIcon", &LockedPlayLook::LockIcon)
        .field("lockedColor", &LockedPlayLook::lockedColor)
        .field("locked", &LockedPlayLook::locked);
}

} // namespace ws
