/*
 * Builds CPU-side texel buffers from raw bytes, decoded images or generated patterns, and records
 * which texels changed so that a GPU copy can be refreshed in part. The file loader reads the
 * bytes and hands them to the memory loader, which checks signature and dimensions before it
 * decodes. MarkDirty raises a version counter. The holder of a copy passes the version it last
 * took to ChangedSince and gets one rectangle to update, or false when it needs everything.
 */
#include "platform/render/Texture.h"

#include <algorithm>
#include <cmath>
#include <cstring>
#include <fstream>

#include <stb_image.h>

#include "platform/object/Log.h"

namespace velmora {

Texture::Texture(int width, int height, std::vector<uint8_t> rgba, std::string name)
    : width_(width), height_(height), pixels_(std::move(rgba)), name_(std::move(name)) {
  // A size below 1 on either axis makes both 1, so there is at least one texel.
  if (width_ < 1 || height_ < 1) width_ = height_ = 1;
  // A buffer of the wrong length is replaced with opaque white, so indexing by width and height
  // starts out in range.
  if (pixels_.size() != size_t(width_) * size_t(height_) * 4)
    pixels_.assign(size_t(width_) * size_t(height_) * 4, 255);
}

Texture::Texture(int width, int height, TexelFormat format, std::string name)
    : width_(width), height_(height), format_(format), name_(std::move(name)) {
  if (width < 1 || height < 1) width_ = height_ = 1;
  pixels_.assign(size_t(width_) * size_t(height_) * size_t(bytesPerTexel()), 0);
}

TexelRect TexelRect::Union(const TexelRect& o) const {
  if (o.empty()) return *this;
  if (empty()) return o;
  const int x0 = std::min(x, o.x), y0 = std::min(y, o.y);
  // Merges far edges, not widths: x 2, w 3 with x 10, w 4 gives x0 = 2, x1 = 14 and a width of 12.
  const int x1 = std::max(x + w, o.x + o.w), y1 = std::max(y + h, o.y + o.h);
  return {x0, y0, x1 - x0, y1 - y0};
}

uint32_t Texture::TexelAt(int x, int y) const {
  if (x < 0 || y < 0 || x >= width_ || y >= height_) return 0;
  const size_t i = size_t(y) * size_t(width_) + size_t(x);
  if (format_ == TexelFormat::Alpha8) return 0xFFFFFF00u | pixels_[i];
  const uint8_t* t = &pixels_[i * 4];
  return uint32_t(t[0]) << 24 | uint32_t(t[1]) << 16 | uint32_t(t[2]) << 8 | t[3];
}

void Texture::MarkDirty() {
  // A whole change covers every earlier partial one, so the list can be emptied; a copy older than
  // this version is told to reload.
  wholeVersion_ = ++version_;
  changes_.clear();
}

void Texture::MarkDirty(TexelRect r) {
  const int x0 = std::max(r.x, 0), y0 = std::max(r.y, 0);
  const int x1 = std::min(r.x + r.w, width_), y1 = std::min(r.y + r.h, height_);
  // A rectangle wholly outside the texture changes nothing and uses up no version.
  if (x1 <= x0 || y1 <= y0) return;
  changes_.push_back({++version_, {x0, y0, x1 - x0, y1 - y0}});
  // The older half folds into one rectangle at the newest version among them: it still holds
  // every change for a copy older than that, and the recent changes stay exact.
  constexpr size_t kMaxChanges = 64;
  if (changes_.size() > kMaxChanges) {
    // With 65 entries, 32 fold into one and 33 stay, which leaves 34.
    const size_t fold = changes_.size() / 2;
    TexelRect all;
    for (size_t i = 0; i < fold; ++i) all = all.Union(changes_[i].rect);
    const uint64_t version = changes_[fold - 1].version;
    changes_.erase(changes_.begin(), changes_.begin() + ptrdiff_t(fold));
    changes_.insert(changes_.begin(), {version, all});
  }
}

bool Texture::ChangedSince(uint64_t version, TexelRect& changed) const {
  changed = {};
  // No rectangle can answer for a version before the last whole change, or for one this texture
  // has not reached.
  if (version < wholeVersion_ || version > version_) return false;
  // Versions rise along the list, so the walk from the newest stops at the first change the copy
  // already has.
  for (auto it = changes_.rbegin(); it != changes_.rend() && it->version > version; ++it)
    changed = changed.Union(it->rect);
  return true;
}

void Texture::ResizeHeight(int height) {
  height_ = std::max(height, 1);
  // The width stays the same, so row offsets do too: a plain resize keeps the shared rows and
  // zero-fills new ones.
  pixels_.resize(size_t(width_) * size_t(height_) * size_t(bytesPerTexel()), 0);
  pixels_.shrink_to_fit();
  MarkDirty();
}

std::shared_ptr<Texture> Texture::Solid(uint32_t rgba, std::string name) {
  std::vector<uint8_t> p{uint8_t(rgba >> 24), uint8_t(rgba >> 16), uint8_t(rgba >> 8),
                         uint8_t(rgba)};
  return std::make_shared<Texture>(1, 1, std::move(p), std::move(name));
}

namespace {
bool IsPng(const uint8_t* d, size_t n) {
  static const uint8_t sig[8] = {0x89, 'P', 'N', 'G', '\r', '\n', 0x1A, '\n'};
  return n >= 8 && std::memcmp(d, sig, 8) == 0;
}
bool IsJpeg(const uint8_t* d, size_t n) {
  return n >= 3 && d[0] == 0xFF && d[1] == 0xD8 && d[2] == 0xFF;
}
}  // namespace

std::shared_ptr<Texture> Texture::FromImageMemory(const void* data, size_t size, std::string name) {
  const auto* bytes = static_cast<const uint8_t*>(data);
  // stb takes the length as an int, so anything above INT32_MAX is refused before the casts below.
  if (!bytes || size == 0 || size > size_t(INT32_MAX)) {
    Log::Error("Texture: empty or oversized image data '", name, "'");
    return nullptr;
  }
  // stb knows more formats than we accept; only PNG and JPEG get past this point.
  if (!IsPng(bytes, size) && !IsJpeg(bytes, size)) {
    Log::Error("Texture: '", name, "' is neither PNG nor JPEG");
    return nullptr;
  }
  int w = 0, h = 0, comp = 0;
  // Read the header first so a huge image is refused before anything is allocated.
  if (!stbi_info_from_memory(bytes, int(size), &w, &h, &comp)) {
    Log::Error("Texture: cannot read image '", name, "': ", stbi_failure_reason());
    return nullptr;
  }
  if (w < 1 || h < 1 || w > kMaxImageSize || h > kMaxImageSize) {
    Log::Error("Texture: image '", name, "' is ", w, "x", h, ", larger than ", kMaxImageSize, "x",
               kMaxImageSize);
    return nullptr;
  }
  // The final 4 asks for four channels whatever the file holds, which is why the copy below spans
  // w * h * 4 bytes.
  stbi_uc* px = stbi_load_from_memory(bytes, int(size), &w, &h, &comp, 4);
  if (!px) {
    Log::Error("Texture: cannot decode image '", name, "': ", stbi_failure_reason());
    return nullptr;
  }
  std::vector<uint8_t> rgba(px, px + size_t(w) * size_t(h) * 4);
  stbi_image_free(px);
  return std::make_shared<Texture>(w, h, std::move(rgba), std::move(name));
}

std::shared_ptr<Texture> Texture::FromImageFile(const std::string& path) {
  constexpr std::streamoff kMaxFile = 64ll << 20;
  // Opened at the end so that tellg gives the file size; seekg goes back before the read.
  std::ifstream in(path, std::ios::binary | std::ios::ate);
  if (!in) {
    Log::Error("Texture: cannot open '", path, "'");
    return nullptr;
  }
  const std::streamoff n = in.tellg();
  if (n <= 0 || n > kMaxFile) {
    Log::Error("Texture: '", path, "' is empty or larger than 64 MB");
    return nullptr;
  }
  std::vector<uint8_t> bytes(static_cast<size_t>(n));
  in.seekg(0);
  if (!in.read(reinterpret_cast<char*>(bytes.data()), n)) {
    Log::Error("Texture: cannot read '", path, "'");
    return nullptr;
  }
  return FromImageMemory(bytes.data(), bytes.size(), path);
}

std::shared_ptr<Texture> Texture::SoftDisc(int size, std::string name) {
  return Procedural(
      size, size,
      [size](int x, int y) {
        // Samples at texel centres, mapped to -1..1, to keep the disc symmetric: at size 64, x = 0
        // gives -0.984 and x = 63 gives 0.984.
        const float cx = (float(x) + 0.5f) / float(size) * 2.f - 1.f,
                    cy = (float(y) + 0.5f) / float(size) * 2.f - 1.f;
        const float d = std::sqrt(cx * cx + cy * cy);
        // Falls smoothly from 1 at the centre to 0 at the rim: d = 0.5 gives 0.75 * 0.75 = 0.5625,
        // stored as alpha 143.
        const float a = d >= 1.f ? 0.f : (1.f - d * d) * (1.f - d * d);
        return 0xFFFFFF00u | uint32_t(std::lround(a * 255.f));
      },
      std::move(name));
}

std::shared_ptr<Texture> Texture::Checker(int size, int cells, uint32_t a, uint32_t b,
                                          std::string name) {
  // Both limits guard a division: cells below 1 count as 1, and more cells than texels give
  // squares of one texel.
  const int cell = std::max(1, size / std::max(cells, 1));
  auto t = Procedural(
      size, size, [=](int x, int y) { return ((x / cell + y / cell) & 1) ? b : a; },
      std::move(name));
  t->repeat = true;
  return t;
}

}  // namespace velmora
