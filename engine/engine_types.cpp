/*
 * Start-up wiring that joins the separate engine modules: one function runs their type
 * registrations in turn, the other fills an Engine with its services. The modules built with
 * make_unique pass into the engine's ownership as they are added. Scene loading goes in first,
 * through its own install call, while input, UI and drawing come at the end in that order.
 */
#include "engine/engine_types.h"

#include "engine/anim/anim_module.h"
#include "engine/audio/audio.h"
#include "engine/core/engine.h"
#include "engine/core/registry.h"
#include "engine/input/input.h"
#include "engine/nav/nav_module.h"
#include "engine/net/http.h"
#include "engine/physics/physics.h"
#include "engine/platform/platform_services.h"
#include "engine/prefs/preference_store.h"
#include "engine/render/render_module.h"
#include "engine/render/render_settings.h"
#include "engine/render/render_types.h"
#include "engine/scene/scene_loader.h"
#include "engine/ui/event_system.h"
#include "engine/ui/navigation.h"

namespace ws {

void registerEngineTypes() {
    registerCoreTypes();
    registerAudioTypes();
    registerPlatformTypes();
    registerPrefsTypes();
    registerInputTypes();
    registerNetTypes();
    registerPhysicsTypes();
    registerAnimTypes();
    registerNavTypes();
    registerUiTypes();
    registerRenderTypes();
}

// The flag is passed on to the platform and audio modules and decides whether a RenderModule is
// added at all. The other modules are built the same way in both modes, so physics, navigation,
// input and UI are present in a headless engine too.
void installEngineModules(Engine& engine, bool headless) {
    SceneLoader::install(engine);
    engine.addModule(std::make_unique<PlatformModule>(headless));
    engine.addModule(std::make_unique<NetModule>());
    engine.addModule(AudioModule::create(headless));
    engine.addModule(std::make_unique<PhysicsModule>());
    engine.addModule(std::make_unique<AnimModule>());
    engine.addModule(std::make_unique<NavModule>());
    // Input before the UI: the UI routes this frame's pointers.
    engine.addModule(std::make_unique<InputModule>());
    engine.addModule(std::make_unique<EventSystem>());
    engine.addModule(std::make_unique<UiNavigator>());
    engine.addModule(std::make_unique<SceneLookModule>());
    // Drawing needs a window; headless runs never create GL.
    if (!headless) engine.addModule(std::make_unique<RenderModule>());
}

} // namespace ws
