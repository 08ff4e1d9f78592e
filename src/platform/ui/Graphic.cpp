/*
 * Turns shapes given in an element's local space into the vertices, indices and draw commands of a
 * UiDrawList. Begin sets the transform for the shapes that follow; each Add call then has Use
 * extend or open a draw command before it appends its own geometry. Colours travel as packed
 * 32-bit values, and ParseColor reads them from text.
 */
#include "platform/ui/Graphic.h"

#include "platform/animation/AlphaTarget.h"

#include <cctype>
#include <string>

namespace velmora {

Graphic::Graphic() {
  // Fade clips find the alpha through this (the animation library knows no UI).
  AlphaTarget::RegisterColorAlpha<Graphic>();
}

uint32_t PackColor(const Vec4& c) {
  auto b = [](float v) {
    return uint32_t(std::clamp(std::isfinite(v) ? v : 0.f, 0.f, 1.f) * 255.f + 0.5f);
  };
  return b(c.r) << 24 | b(c.g) << 16 | b(c.b) << 8 | b(c.a);
}

// Names match in lower case only, while hex digits may be either case. On failure out keeps its
// old value.
bool ParseColor(std::string_view t, Vec4& out) {
  static const std::pair<const char*, Vec4> kNames[] = {
      {"white", {1, 1, 1, 1}},         {"black", {0, 0, 0, 1}},
      {"red", {1, 0, 0, 1}},           {"green", {0, 0.5f, 0, 1}},
      {"blue", {0, 0, 1, 1}},          {"yellow", {1, 0.92f, 0.016f, 1}},
      {"orange", {1, 0.65f, 0, 1}},    {"grey", {0.5f, 0.5f, 0.5f, 1}},
      {"gray", {0.5f, 0.5f, 0.5f, 1}}, {"cyan", {0, 1, 1, 1}},
      {"magenta", {1, 0, 1, 1}}};
  for (auto& [name, c] : kNames)
    if (t == name) {
      out = c;
      return true;
    }
  if (t.empty() || t[0] != '#' || (t.size() != 7 && t.size() != 9)) return false;
  uint32_t v = 0;
  for (size_t i = 1; i < t.size(); ++i) {
    const char ch = char(std::tolower(static_cast<unsigned char>(t[i])));
    int d = ch >= '0' && ch <= '9' ? ch - '0' : ch >= 'a' && ch <= 'f' ? ch - 'a' + 10 : -1;
    if (d < 0) return false;
    v = v << 4 | uint32_t(d);
  }
  // Six digits mean opaque: #FF8000 becomes 0xFF8000FF.
  if (t.size() == 7) v = v << 8 | 0xFFu;
  out = Vec4(float(v >> 24 & 0xFF), float(v >> 16 & 0xFF), float(v >> 8 & 0xFF), float(v & 0xFF)) /
        255.f;
  return true;
}

UiMesh::UiMesh(UiDrawList& out, float ppu, float screenH)
    : out_(out), ppu_(ppu), screenH_(screenH) {}

void UiMesh::Begin(const RectTransform& rt) {
  toCanvas_ = rt.localToCanvas();
}

Vec2 UiMesh::ToPixels(Vec2 local) const {
  const glm::vec3 c = toCanvas_ * glm::vec3(local, 1.f);
  // Canvas y runs up and pixel y runs down: at 2 pixels per unit on a 1080-pixel screen, y 100
  // lands at 880.
  return Vec2(c.x * ppu_, screenH_ - c.y * ppu_);
}

// Must run before the caller appends its indices, since the current index count is taken as the
// start of the new range.
void UiMesh::Use(const TextureRef& texture, uint32_t indexCount) {
  auto& cmds = out_.commands;
  const uint32_t first = uint32_t(out_.indices.size());
  // Consecutive geometry with the same texture and clip is one draw call.
  auto sameClip = [this](const UiClipRect& c) {
    return c.x == clip_.x && c.y == clip_.y && c.w == clip_.w && c.h == clip_.h;
  };
  if (!cmds.empty() && cmds.back().texture == texture && sameClip(cmds.back().clip) &&
      cmds.back().firstIndex + cmds.back().indexCount == first) {
    cmds.back().indexCount += indexCount;
    return;
  }
  UiDrawCommand c;
  c.texture = texture;
  c.clip = clip_;
  c.firstIndex = first;
  c.indexCount = indexCount;
  cmds.push_back(std::move(c));
}

void UiMesh::AddQuad(const Vec2 p[4], const Vec2 uv[4], uint32_t rgba, const TextureRef& texture) {
  // Returning before Use keeps the command's index count equal to the indices really appended.
  if ((rgba & 0xFFu) == 0) return;  // invisible
  Use(texture, 6);
  const uint32_t base = uint32_t(out_.vertices.size());
  for (int i = 0; i < 4; ++i) {
    const Vec2 s = ToPixels(p[i]);
    out_.vertices.push_back({s.x, s.y, uv[i].x, uv[i].y, rgba});
  }
  for (uint32_t i : {0u, 1u, 2u, 0u, 2u, 3u}) out_.indices.push_back(base + i);
}

void UiMesh::AddRect(Vec2 mn, Vec2 mx, Vec2 uv0, Vec2 uv1, uint32_t rgba,
                     const TextureRef& texture) {
  const Vec2 p[4] = {mn, Vec2(mn.x, mx.y), mx, Vec2(mx.x, mn.y)};
  const Vec2 uv[4] = {uv0, Vec2(uv0.x, uv1.y), uv1, Vec2(uv1.x, uv0.y)};
  AddQuad(p, uv, rgba, texture);
}

void UiMesh::AddFan(const Vec2* p, const Vec2* uv, int count, uint32_t rgba,
                    const TextureRef& texture) {
  if (count < 3 || (rgba & 0xFFu) == 0) return;
  // A fan of n points has n - 2 triangles, so 5 points reserve 9 indices, exactly what the last
  // loop writes. Every triangle shares p[0], so the outline should be convex.
  Use(texture, uint32_t(count - 2) * 3);
  const uint32_t base = uint32_t(out_.vertices.size());
  for (int i = 0; i < count; ++i) {
    const Vec2 s = ToPixels(p[i]);
    out_.vertices.push_back({s.x, s.y, uv[i].x, uv[i].y, rgba});
  }
  for (int i = 1; i + 1 < count; ++i) {
    out_.indices.push_back(base);
    out_.indices.push_back(base + uint32_t(i));
    out_.indices.push_back(base + uint32_t(i) + 1);
  }
}

RectTransform* Graphic::rectTransform() const {
  return GetBehaviour<RectTransform>();
}

// Accepts every point by default; Canvas::Raycast has already checked the rect.
bool Graphic::HitTest(Vec2) const {
  return true;
}

}  // namespace velmora
