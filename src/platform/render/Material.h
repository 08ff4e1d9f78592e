#pragma once
// How a surface is shaded: base colour (times vertex colour and texture), emissive, blending,
// lit or unlit. Shared between renderers; changing a field shows on every user next frame.
#include <memory>
#include <string>

#include "platform/object/Math.h"
#include "platform/render/Texture.h"

namespace velmora {

enum class BlendMode {
  Opaque,      // drawn in the opaque pass, depth written
  AlphaBlend,  // transparent pass, back to front
  Additive,    // transparent pass, adds light (glows, headlight cones)
};

struct Material {
  std::string name = "Material";
  Vec4 color{1.f};     // base colour, 0..1 with alpha
  TextureRef texture;  // nullptr: white
  Vec3 emissive{0.f};  // added after lighting (lit windows, lamps, head and tail lights)
  BlendMode blend = BlendMode::Opaque;
  bool unlit = false;        // colour as is, no lights or fog shading
  bool doubleSided = false;  // draw back faces too
  bool fog = true;           // fades into the scene's fog
  /// Windows painted on walls by the shader instead of built as quads. A vertex whose colour's
  /// alpha is below 0xFF carries window cells: uv counts cells (whole numbers only pick the
  /// cell's random state), alpha is 16 x 16ths of the cell the glass covers across and up
  /// (0x9A: 9/16 across, 10/16 up), a 15/16 height marks the sparse lights of sheds. Glass
  /// takes windowGlass (times a little shade per pane), lit panes windowLit and windowGlow.
  bool windows = false;
  Vec3 windowGlass{0.2f}, windowLit{0.2f}, windowGlow{0.f};
  /// Opaque small meshes of this material (people's limbs, traffic bodies) are gathered each
  /// frame into one world-space mesh and drawn in one call, whatever their mesh: on a
  /// software rasteriser every draw and every instance has a fixed cost that dwarfs a few
  /// hundred triangles. Meshes whose CPU copy is gone (static city chunks) are never gathered.
  bool gathered = false;

  bool transparent() const { return blend != BlendMode::Opaque; }

  static std::shared_ptr<Material> Create(std::string name, const Vec4& color,
                                          BlendMode blend = BlendMode::Opaque) {
    auto m = std::make_shared<Material>();
    m->name = std::move(name);
    m->color = color;
    m->blend = blend;
    return m;
  }
};

using MaterialRef = std::shared_ptr<Material>;

/// Asks the renderer to get ready for drawing static (gpuOnly) meshes with m in a scene that
/// is still loading (fog: that scene's fog is on; lit: local lights will reach them too), a
/// few materials a frame: the software driver builds its code for a new program and state at
/// the first draw, 5 to 9 ms each, and a whole city at once would make its first frame the
/// load's longest. Dropped headless.
void RequestWarmUp(const MaterialRef& m, bool fog, bool lit = false);

}  // namespace velmora
