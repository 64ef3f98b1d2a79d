#pragma once
// The train picker's Play looks unavailable while the train on show is locked, that is while the
// picker shows its lock button: greyed, with a lock on it. It stays pressable, since on a locked
// train Play opens that train's lock dialog.
#include "engine/core/object.h"

namespace ws {

class LockedPlayLook : public Behaviour {
public:
    Handle<SceneObject> LockButton; // the picker's lock button: shown exactly while locked
    Handle<SceneObject> LockIcon;   // shown on Play while locked
    Color lockedColor{0.46f, 0.49f, 0.53f, 1};
    bool locked = false; // runtime: Play shows the locked look

    void onStart() override;
    void onUpdate() override;

private:
    void apply(bool on);
    Color normal_{1, 1, 1, 1};
};

void registerLockedPlayLook();

} // namespace ws
