/*
 * Shows or hides one bound panel on request and keeps no state of its own. With no panel set, both
 * calls do nothing.
 */
#include "game/menus/panel_switch.h"

#include "engine/core/registry.h"

namespace ws {

void PanelSwitch::Open() {
    if (auto* p = panel.get()) p->setActive(true);
}

void PanelSwitch::Close() {
    if (auto* p = panel.get()) p->setActive(false);
}

void registerPanelSwitch() {
    types()
        .add<PanelSwitch>("PanelSwitch")
        .field("panel", &PanelSwitch::panel)
        .op("Open", &PanelSwitch::Open)
        .op("Close", &PanelSwitch::Close);
}

} // namespace ws
