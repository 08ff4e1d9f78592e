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

}  // namespace velmora
