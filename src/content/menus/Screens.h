#pragma once
// The game's screens built so far: the consent popup, the loading screen, the plain level
// result screens and the in-game HUD; one look for all of them.
#include "platform/object/Math.h"
#include "platform/ui/UiBuilder.h"

namespace velmora {
class HUDListner;
class Scene;
}

namespace velmora::content {

/// The screens' palette.
namespace style {
inline const Vec4 kNight(0.05f, 0.07f, 0.12f, 1.f);
inline const Vec4 kPanel(0.09f, 0.11f, 0.17f, 1.f);
inline const Vec4 kAccent(1.f, 0.78f, 0.16f, 1.f);
inline const Vec4 kPlay(0.16f, 0.62f, 0.32f, 1.f);
inline const Vec4 kBlue(0.2f, 0.45f, 0.9f, 1.f);
inline const Vec4 kMuted(0.72f, 0.76f, 0.85f, 1.f);
inline const Vec4 kShade(0.f, 0.f, 0.f, 0.55f);
}  // namespace style

/// A dimmed full-screen shade that takes every pointer, and a centred panel on it.
SceneObject* CreateModalPanel(SceneObject* canvas, Vec2 size);

/// Registers "Menus/Consent", "Menus/Loading", "Menus/LevelComplete", "Menus/LevelFail" and
/// "Menus/Blackout".
void RegisterScreens();
/// The in-game HUD canvas with its HUDListner (content/menus/Hud.cpp).
HUDListner* BuildHud(Scene& scene);

}  // namespace velmora::content
