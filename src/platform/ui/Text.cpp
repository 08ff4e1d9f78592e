/*
 * Turns label strings into coloured, textured quads. The getters and Populate first run
 * EnsureLayout, which compares the label's current inputs with those of the last layout and calls
 * LayoutAt only when they differ. LayoutAt splits the text into styled code points, breaks them
 * into lines using em-relative metrics from Font and, when placing, has Font rasterise the glyphs
 * into the shared UI atlas. The atlas generation ties the caches together: when it changes, stored
 * UVs are stale, so Font drops its bitmap entries and labels lay out again. Sizes are canvas units
 * until rasterising, which works in whole pixels.
 */
#include "platform/ui/Text.h"

#define STB_TRUETYPE_IMPLEMENTATION
#include <stb_truetype.h>

#include <fcntl.h>
#include <sys/mman.h>
#include <sys/stat.h>
#include <unistd.h>

#include <algorithm>
#include <cmath>
#include <fstream>
#include <iterator>
#include <memory>
#include <unordered_map>

#include "platform/object/Log.h"
#include "platform/ui/Sprites.h"

namespace velmora {
namespace {

constexpr const char* kFontFiles[2] = {"/usr/share/fonts/truetype/dejavu/DejaVuSans.ttf",
                                       "/usr/share/fonts/truetype/dejavu/DejaVuSans-Bold.ttf"};
// Upper bound for the raster size in LayoutAt. Larger text reuses the 256-pixel bitmap scaled up:
// size 300 at one pixel per unit is drawn at 300/256 of its pixel size.
constexpr int kMaxGlyphPixels = 256;

// Offsets are pixels from the pen position on the baseline, with y pointing down as in
// stb_truetype. A zero w means there is nothing to draw, and LayoutAt skips the entry.
struct GlyphEntry {
  Vec2 uv0{0.f}, uv1{0.f};  // top-left, bottom-right
  int w = 0, h = 0, xoff = 0, yoff = 0;
};

// One face with its caches. Metrics are kept per unit of em, so one cached value serves every text
// size, while bitmaps are kept per glyph and pixel size. info_ points into the font's bytes, so
// the mapping or data_ must live as long as the object.
class Font {
 public:
  explicit Font(const char* path) {
    // Mapped rather than read: the rasteriser touches only the tables and glyphs it uses, so
    // only those pages of the file are ever resident.
    const int fd = open(path, O_RDONLY | O_CLOEXEC);
    struct stat st {};
    if (fd >= 0 && fstat(fd, &st) == 0 && st.st_size > 0) {
      void* m = mmap(nullptr, size_t(st.st_size), PROT_READ, MAP_PRIVATE, fd, 0);
      if (m != MAP_FAILED) {
        mapped_ = static_cast<const unsigned char*>(m);
        mappedSize_ = size_t(st.st_size);
      }
    }
    // The mapping stays valid after the descriptor is closed.
    if (fd >= 0) close(fd);
    // Also reached when the file could not be opened; data_ then stays empty and the check below
    // reports it.
    if (!mapped_) {
      std::ifstream in(path, std::ios::binary);
      data_.assign(std::istreambuf_iterator<char>(in), {});
      data_.shrink_to_fit();
    }
    const auto* bytes = mapped_ ? mapped_ : reinterpret_cast<const unsigned char*>(data_.data());
    // The emptiness test comes first because stbtt_InitFont reads the header straight from the
    // bytes.
    if ((!mapped_ && data_.empty()) || !stbtt_InitFont(&info_, bytes, 0)) {
      Log::Error("UI: cannot load font ", path);
      // A failed font can still be called: its glyph indices, metrics and advances are all zero
      // and Raster returns empty entries.
      ok_ = false;
      return;
    }
    ok_ = true;
    stbtt_GetFontVMetrics(&info_, &ascent_, &descent_, &gap_);
    // The scale from font units to one em: with 2048 units per em, an ascent of 1536 becomes 0.75,
    // and text of size 40 rises 30 units.
    emScale_ = stbtt_ScaleForMappingEmToPixels(&info_, 1.f);
  }
  ~Font() {
    if (mapped_) munmap(const_cast<unsigned char*>(mapped_), mappedSize_);
  }
  // A copy would unmap the same file a second time.
  Font(const Font&) = delete;
  Font& operator=(const Font&) = delete;
  bool ok() const { return ok_; }
  // Metrics per unit of em size.
  float ascent() const { return float(ascent_) * emScale_; }
  // stb_truetype gives the descent as a negative number below the baseline; the sign is flipped to
  // return a positive distance.
  float descent() const { return float(-descent_) * emScale_; }
  float lineHeight() const { return float(ascent_ - descent_ + gap_) * emScale_; }
  // A character the font lacks yields glyph 0, the font's missing-glyph shape, and that answer is
  // cached too.
  int GlyphIndex(char32_t cp) {
    auto it = index_.find(cp);
    if (it != index_.end()) return it->second;
    const int g = ok_ ? stbtt_FindGlyphIndex(&info_, int(cp)) : 0;
    index_[cp] = g;
    return g;
  }
  float Advance(int glyph) {
    auto it = advance_.find(glyph);
    if (it != advance_.end()) return it->second;
    int adv = 0, lsb = 0;
    if (ok_) stbtt_GetGlyphHMetrics(&info_, glyph, &adv, &lsb);
    return advance_[glyph] = float(adv) * emScale_;
  }
  // Both indices must come from this face, which is why LayoutAt asks for kerning only when the
  // neighbours share their boldness.
  float Kern(int a, int b) { return ok_ ? float(stbtt_GetGlyphKernAdvance(&info_, a, b)) * emScale_ : 0.f; }
  /// The glyph rasterised at px pixels per em, placed in the atlas.
  const GlyphEntry& Raster(int glyph, int px) {
    UiAtlas& atlas = UiAtlas::Get();
    // Entries made under another generation point at atlas areas that have since been cleared.
    if (generation_ != atlas.generation()) {
      raster_.clear();
      generation_ = atlas.generation();
    }
    // The glyph sits above the low 16 bits and px within them. As LayoutAt keeps px at 256 or less
    // they cannot overlap: glyph 3 at 32 pixels gives 3 * 65536 + 32 = 196640.
    const uint64_t key = uint64_t(uint32_t(glyph)) << 16 | uint64_t(px);
    auto it = raster_.find(key);
    if (it != raster_.end()) return it->second;
    GlyphEntry e;
    if (ok_) {
      const float s = stbtt_ScaleForMappingEmToPixels(&info_, float(px));
      int x0, y0, x1, y1;
      stbtt_GetGlyphBitmapBox(&info_, glyph, s, s, &x0, &y0, &x1, &y1);
      const int w = x1 - x0, h = y1 - y0;
      int ax = 0, ay = 0;
      // Glyphs without an outline, such as the space, have an empty box; they and glyphs that get
      // no room keep w at zero.
      if (w > 0 && h > 0 && atlas.AllocateGlyph(w, h, ax, ay)) {
        if (generation_ != atlas.generation()) {  // the allocation cleared the atlas
          raster_.clear();
          generation_ = atlas.generation();
        }
        std::vector<unsigned char> bmp(size_t(w) * size_t(h));
        stbtt_MakeGlyphBitmap(&info_, bmp.data(), w, h, w, s, s, glyph);
        // The atlas keeps alpha only (Alpha8): the coverage rows go in as they are.
        auto& px = atlas.texture()->mutablePixels();
        // Copied row by row because the bitmap is packed w bytes wide while an atlas row is kWidth
        // bytes.
        for (int y = 0; y < h; ++y)
          std::copy_n(&bmp[size_t(y) * size_t(w)], w, &px[size_t(ay + y) * UiAtlas::kWidth + size_t(ax)]);
        atlas.texture()->MarkDirty({ax, ay, w, h});
        // The height is read after the allocation, which may have made the atlas taller; an
        // earlier value would give wrong v coordinates.
        const float ku = 1.f / float(UiAtlas::kWidth), kv = 1.f / float(atlas.height());
        e.uv0 = Vec2(float(ax) * ku, float(ay) * kv);
        e.uv1 = Vec2(float(ax + w) * ku, float(ay + h) * kv);
        e.w = w, e.h = h, e.xoff = x0, e.yoff = y0;
      }
    }
    // Empty entries are stored too, so a space is not measured again. The returned reference lasts
    // only until raster_ is next cleared, so use it before calling Raster again.
    return raster_[key] = e;
  }

 private:
  const unsigned char* mapped_ = nullptr;
  size_t mappedSize_ = 0;
  std::vector<char> data_;  // the file read whole where it cannot be mapped
  stbtt_fontinfo info_{};
  bool ok_ = false;
  int ascent_ = 0, descent_ = 0, gap_ = 0;
  float emScale_ = 0.f;
  std::unordered_map<char32_t, int> index_;
  std::unordered_map<int, float> advance_;
  std::unordered_map<uint64_t, GlyphEntry> raster_;
  // Starts unlike the atlas's first generation of 0, so the first Raster call adopts the atlas's
  // number.
  int generation_ = -1;
};

// Both faces load on the first call, whichever is asked for, and live until the program ends. Bold
// text falls back to the regular face when the bold one did not load.
Font& GetFont(bool bold) {
  static Font regular(kFontFiles[0]);
  static Font boldFont(kFontFiles[1]);
  return bold && boldFont.ok() ? boldFont : regular;
}

// Accepts one to four decimal digits and no sign or space, so the value is at most 9999 and cannot
// overflow. On failure out is left alone.
bool ParseInt(std::string_view s, int& out) {
  if (s.empty() || s.size() > 4) return false;
  int v = 0;
  for (char c : s) {
    if (c < '0' || c > '9') return false;
    v = v * 10 + (c - '0');
  }
  out = v;
  return true;
}

// A code point with its style resolved: size is in canvas units, and a missing color means the
// label's own.
struct Char {
  char32_t cp;
  bool bold;
  int size;
  std::optional<Vec4> color;
};

}  // namespace

std::u32string DecodeUtf8(std::string_view s) {
  // The smallest code point allowed for each count of continuation bytes. It rejects overlong
  // forms: C0 80 decodes to 0, below the 0x80 that two bytes must reach.
  static const char32_t kMin[4] = {0, 0x80, 0x800, 0x10000};
  std::u32string out;
  out.reserve(s.size());
  for (size_t i = 0; i < s.size();) {
    const unsigned char c = static_cast<unsigned char>(s[i]);
    // The number of continuation bytes the lead byte announces, or -1 for a byte that cannot start
    // a sequence.
    const int n = c < 0x80 ? 0 : (c >> 5) == 6 ? 1 : (c >> 4) == 14 ? 2 : (c >> 3) == 30 ? 3 : -1;
    if (n == 0) {
      out.push_back(c);
      ++i;
      continue;
    }
    bool ok = n > 0 && i + size_t(n) < s.size();
    // The mask keeps the payload bits of the lead byte. For E2 82 AC, n is 2 and the mask 0x0F,
    // leaving 2; adding six bits from each following byte gives 0x82 and then 0x20AC.
    char32_t cp = ok ? char32_t(c & (0x3F >> n)) : 0;
    for (int k = 1; ok && k <= n; ++k) {
      const unsigned char d = static_cast<unsigned char>(s[i + size_t(k)]);
      ok = (d >> 6) == 2;
      cp = cp << 6 | (d & 0x3F);
    }
    // ok must be tested first, since n may be -1 and would index before kMin. Surrogates and
    // values past 0x10FFFF are refused as well.
    if (!ok || cp < kMin[n] || cp > 0x10FFFF || (cp >= 0xD800 && cp <= 0xDFFF)) {
      out.push_back(0xFFFD);
      // Skips just one byte, so a valid character right after a broken lead byte is still decoded.
      ++i;
      continue;
    }
    out.push_back(cp);
    i += size_t(n) + 1;
  }
  return out;
}

size_t LastCodepointBytes(std::string_view s) {
  if (s.empty()) return 0;
  // Steps back over continuation bytes, four bytes at most: for 61 E2 82 AC it passes AC and 82,
  // stops at E2 and returns 3.
  size_t n = 1;
  while (n < s.size() && n < 4 && (static_cast<unsigned char>(s[s.size() - n]) >> 6) == 2) ++n;
  return n;
}

std::vector<RichSpan> ParseRichText(std::string_view t) {
  std::vector<RichSpan> spans;
  // Nested bold or italic needs only a count, while colours and sizes are stacks so that a closing
  // tag brings back the enclosing value.
  int boldDepth = 0, italicDepth = 0;
  std::vector<Vec4> colors;
  std::vector<int> sizes;
  auto emit = [&](std::string_view piece) {
    if (piece.empty()) return;
    RichSpan style;
    style.bold = boldDepth > 0;
    style.italic = italicDepth > 0;
    if (!colors.empty()) style.color = colors.back();
    if (!sizes.empty()) style.size = sizes.back();
    // Runs of equal style are joined, so tags that change nothing, as in "a<b></b>b", still give
    // one span.
    if (!spans.empty()) {
      RichSpan& last = spans.back();
      if (last.bold == style.bold && last.italic == style.italic && last.size == style.size &&
          last.color.has_value() == style.color.has_value() && (!style.color || *last.color == *style.color)) {
        last.text.append(piece);
        return;
      }
    }
    style.text = std::string(piece);
    spans.push_back(std::move(style));
  };
  size_t i = 0, textStart = 0;
  while (i < t.size()) {
    if (t[i] != '<') {
      ++i;
      continue;
    }
    const size_t close = t.find('>', i);
    // With no '>' left, the rest of the text is literal and goes out with the final emit.
    if (close == std::string_view::npos) break;
    const std::string_view tag = t.substr(i + 1, close - i - 1);
    // Decide first, then close the run before the style changes.
    enum class Op { None, Bold, EndBold, Italic, EndItalic, Color, EndColor, Size, EndSize } op = Op::None;
    Vec4 c{1.f};
    int n = 0;
    if (tag == "b") op = Op::Bold;
    else if (tag == "/b" && boldDepth > 0) op = Op::EndBold;
    else if (tag == "i") op = Op::Italic;
    else if (tag == "/i" && italicDepth > 0) op = Op::EndItalic;
    else if (tag == "/color" && !colors.empty()) op = Op::EndColor;
    else if (tag == "/size" && !sizes.empty()) op = Op::EndSize;
    else if (tag.starts_with("color=")) {
      std::string_view v = tag.substr(6);
      // Strips one matching pair of quotes; the length test keeps a lone quote from counting as
      // both ends.
      if (v.size() >= 2 && (v.front() == '"' || v.front() == '\'') && v.back() == v.front()) v = v.substr(1, v.size() - 2);
      if (ParseColor(v, c)) op = Op::Color;
    } else if (tag.starts_with("size=")) {
      if (ParseInt(tag.substr(5), n) && n > 0) op = Op::Size;
    }
    if (op == Op::None) {
      i = close + 1;  // shown literally: stays in the text run
      continue;
    }
    // The run before the tag gets the style in force until now, so it must go out before the
    // switch changes that style.
    emit(t.substr(textStart, i - textStart));
    switch (op) {
      case Op::Bold: ++boldDepth; break;
      case Op::EndBold: --boldDepth; break;
      case Op::Italic: ++italicDepth; break;
      case Op::EndItalic: --italicDepth; break;
      case Op::Color: colors.push_back(c); break;
      case Op::EndColor: colors.pop_back(); break;
      // ParseInt lets through up to 9999, so <size=900> is taken as 500.
      case Op::Size: sizes.push_back(std::min(n, 500)); break;
      case Op::EndSize: sizes.pop_back(); break;
      case Op::None: break;
    }
    i = close + 1;
    textStart = i;
  }
  // Tags left open simply apply to the end of the text.
  emit(t.substr(textStart));
  return spans;
}

// The returned reference is to the live list, which a later layout refills or shifts in place.
const std::vector<Text::Glyph>& Text::glyphs() {
  EnsureLayout();
  return glyphs_;
}
int Text::appliedFontSize() {
  EnsureLayout();
  return applied_;
}
int Text::lineCount() {
  EnsureLayout();
  return lineCount_;
}
Vec2 Text::caretPosition() {
  EnsureLayout();
  return caret_;
}
float Text::caretHeight() {
  EnsureLayout();
  return caretH_;
}
// For a label that was shrunk this is still the width at fontSize, as EnsureLayout restores it
// after the smaller layout.
float Text::preferredWidth() {
  EnsureLayout();
  return contentW_;
}
float Text::preferredHeight() {
  EnsureLayout();
  return contentH_;
}

// Brings glyphs_, the caret and the measured sizes up to date. The public fields can be changed
// freely because they are compared here on each call; a new field that affects the layout must
// also join LayoutInputs, or changing it would leave the old glyphs in place.
void Text::EnsureLayout() {
  RectTransform* rt = rectTransform();
  // Taken before any glyph is placed, to detect below whether placing them cleared the atlas.
  const int gen = UiAtlas::Get().generation();
  LayoutInputs now{.text = text,
                   .size = fontSize,
                   .bestFitMin = bestFitMinSize,
                   .bestFitMax = bestFitMaxSize,
                   .atlasGeneration = gen,
                   .bold = bold,
                   .wrap = wrap,
                   .rich = supportRichText,
                   .bestFit = bestFit,
                   .shrink = shrinkToFit,
                   .shrinkMin = shrinkMinFraction,
                   .alignment = alignment,
                   .lineSpacing = lineSpacing,
                   .pixelsPerUnit = rt ? rt->canvasScale() : 1.f,
                   .rectSize = rt ? rt->rect().size : Vec2(0.f)};
  const Vec2 origin = rt ? rt->rect().min : Vec2(0.f);
  if (now == laidOut_) {
    // Same text in a rect of the same size that moved (a scrolled list moves every item's
    // rect in its parent's space): carry the glyphs along instead of laying out again.
    if (origin != laidOutOrigin_) {
      const Vec2 delta = origin - laidOutOrigin_;
      for (Glyph& g : glyphs_) g.min += delta, g.max += delta;
      caret_ += delta;
      laidOutOrigin_ = origin;
    }
    return;
  }
  // Negative means no size was measured at fontSize, which is the best fit case.
  float naturalW = -1.f, naturalH = -1.f;
  if (!bestFit) {
    // Placed at its own size first: a label that fits (nearly all) is laid out once.
    applied_ = std::max(fontSize, 1);
    const Vec2 area = rt ? rt->rect().size : Vec2(0.f);
    const bool fits = LayoutAt(applied_, true);
    naturalW = measuredW_, naturalH = measuredH_;
    // In a rect without area no size could fit, so the text stays at fontSize.
    if (!fits && shrinkToFit && area.x > 0.f && area.y > 0.f) {
      // The largest smaller size that fits; the smallest allowed when none does.
      int lo = std::clamp(int(std::ceil(float(applied_) * std::clamp(shrinkMinFraction, 0.05f, 1.f))), 1, applied_);
      // applied_ itself has just failed, so the search ends one below it. Size 36 with a fraction
      // of 0.5 searches 18 to 35, trying 26 first; if nothing fits, best stays 18.
      int hi = applied_ - 1, best = lo;
      while (lo <= hi) {
        const int mid = (lo + hi) / 2;
        if (LayoutAt(mid, false)) best = mid, lo = mid + 1; else hi = mid - 1;
      }
      applied_ = best;
      // The search only measured, so glyphs_ still holds the full-size layout until this pass
      // replaces it.
      LayoutAt(applied_, true);
    }
  } else {
    // The largest size that fits: binary search over whole sizes.
    int lo = std::max(1, std::min(bestFitMinSize, bestFitMaxSize)), hi = std::max(lo, bestFitMaxSize);
    // Stays at the lower bound when no size fits, so the text is then drawn at the minimum and may
    // overflow.
    int best = lo;
    while (lo <= hi) {
      const int mid = (lo + hi) / 2;
      if (LayoutAt(mid, false)) best = mid, lo = mid + 1; else hi = mid - 1;
    }
    applied_ = best;
    LayoutAt(applied_, true);
  }
  // Stores the generation after placing; with the earlier number the next call would see a
  // mismatch and lay out again.
  now.atlasGeneration = UiAtlas::Get().generation();
  if (now.atlasGeneration != gen) LayoutAt(applied_, true);  // glyphs moved while placing
  // The shrunk pass overwrote the content size. Putting back the size at fontSize keeps a panel
  // sized from it from following its own shrunken label.
  if (naturalW >= 0.f) contentW_ = naturalW, contentH_ = naturalH;
  laidOut_ = std::move(now);
  laidOutOrigin_ = origin;
}

// Lays the text out at base size `size`; true when it fits the rect. With place, fills
// glyphs_ (rasterising as needed).
bool Text::LayoutAt(int size, bool place) {
  RectTransform* rt = rectTransform();
  const UiRect rect = rt ? rt->rect() : UiRect{};
  const float ppu = rt && rt->canvasScale() > 0.f ? rt->canvasScale() : 1.f;
  std::vector<Char> chars;
  // Characters with a size tag keep that size whatever base size is tried, so shrinking and best
  // fit change only the untagged text.
  auto add = [&](std::string_view s, bool b, int sz, std::optional<Vec4> c) {
    for (char32_t cp : DecodeUtf8(s)) chars.push_back({cp, b, sz, c});
  };
  if (supportRichText) {
    for (const RichSpan& sp : ParseRichText(text)) add(sp.text, bold || sp.bold, sp.size > 0 ? sp.size : size, sp.color);
  } else {
    add(text, bold, size, std::nullopt);
  }
  // Break into lines: positions per char, then alignment.
  struct Placed {
    // Index into chars, with the pen position measured from the start of the line.
    size_t index;
    float x;
  };
  struct LineBuild {
    std::vector<Placed> chars;
    float width = 0.f, ascent = 0.f, height = 0.f;
  };
  std::vector<LineBuild> lines(1);
  const float maxW = wrap ? rect.size.x : 1e30f;
  float x = 0.f;
  int prevGlyph = -1;
  bool prevBold = false;
  size_t lastSpace = SIZE_MAX;  // index into the current line's chars
  bool brokeWord = false;  // a word too long for a line was split (it does not fit)
  auto metrics = [&](LineBuild& l, const Char& c) {
    Font& f = GetFont(c.bold);
    l.ascent = std::max(l.ascent, f.ascent() * float(c.size));
    l.height = std::max(l.height, f.lineHeight() * float(c.size) * lineSpacing);
  };
  for (size_t i = 0; i < chars.size(); ++i) {
    const Char& c = chars[i];
    // Dropped so that a "\r\n" pair makes a single break.
    if (c.cp == '\r') continue;
    if (c.cp == '\n') {
      Font& f = GetFont(c.bold);
      LineBuild& l = lines.back();
      // A blank line has no characters to take its height from, so it takes that of the newline's
      // own style.
      if (l.chars.empty()) l.ascent = std::max(l.ascent, f.ascent() * float(c.size)), l.height = std::max(l.height, f.lineHeight() * float(c.size) * lineSpacing);
      lines.emplace_back();
      x = 0.f, prevGlyph = -1, lastSpace = SIZE_MAX;
      continue;
    }
    Font& f = GetFont(c.bold);
    const char32_t cp = c.cp == '\t' ? U' ' : c.cp;
    const int g = f.GlyphIndex(cp);
    const float kern = prevGlyph >= 0 && prevBold == c.bold ? f.Kern(prevGlyph, g) * float(c.size) : 0.f;
    const float adv = f.Advance(g) * float(c.size) * (c.cp == '\t' ? 4.f : 1.f);
    LineBuild* l = &lines.back();
    // Spaces may hang past the edge rather than wrap, and the first character of a line stays
    // however wide it is, so no line is left empty by wrapping.
    if (cp != U' ' && x + kern + adv > maxW && !l->chars.empty()) {
      // Wrap: move the current word down, or break the word if it fills the whole line.
      LineBuild next;
      // With no space on the line there is nowhere to break but inside the word, which makes this
      // size count as not fitting.
      brokeWord = brokeWord || lastSpace == SIZE_MAX;
      if (lastSpace != SIZE_MAX) {
        // For "ab cd" breaking at 'd', lastSpace is 2: 'c' moves to the new line and the old one
        // keeps "ab".
        next.chars.assign(l->chars.begin() + ptrdiff_t(lastSpace) + 1, l->chars.end());
        l->chars.resize(lastSpace);  // the space at the break is dropped
      }
      // Moves the carried word to start at 0 and the pen by the same amount, so the spacing within
      // the word is unchanged.
      const float shift = next.chars.empty() ? 0.f : next.chars.front().x;
      for (auto& p : next.chars) p.x -= shift;
      x = next.chars.empty() ? 0.f : x - shift;
      lines.push_back(std::move(next));
      l = &lines.back();
      lastSpace = SIZE_MAX;
      // The kerning is worked out again below, because after a wrap the character is placed
      // without any.
      prevGlyph = -1;
    }
    const float k = prevGlyph >= 0 && prevBold == c.bold ? f.Kern(prevGlyph, g) * float(c.size) : 0.f;
    // Taken before the push, so it is the index the space is about to get. Tabs count as break
    // points too.
    if (cp == U' ') lastSpace = l->chars.size();
    l->chars.push_back({i, x + k});
    x += k + adv;
    prevGlyph = g, prevBold = c.bold;
  }
  // Widths and heights per line (trailing spaces do not count for alignment).
  float totalH = 0.f, maxLineW = 0.f;
  for (auto& l : lines) {
    for (auto& p : l.chars) metrics(l, chars[p.index]);
    // Empty text and the line after a final newline get here without a height; the label's own
    // style gives them one, so they still take up a line.
    if (l.height == 0.f) {
      Font& f = GetFont(bold);
      l.ascent = f.ascent() * float(size);
      l.height = f.lineHeight() * float(size) * lineSpacing;
    }
    float w = 0.f;
    for (auto& p : l.chars) {
      const Char& c = chars[p.index];
      if (c.cp == U' ' || c.cp == U'\t') continue;
      Font& f = GetFont(c.bold);
      w = std::max(w, p.x + f.Advance(f.GlyphIndex(c.cp)) * float(c.size));
    }
    l.width = w;
    totalH += l.height;
    maxLineW = std::max(maxLineW, w);
  }
  // Wrapped or not, no line may run past the rect, and a word split across lines does not fit.
  const bool fits = totalH <= rect.size.y + 0.5f && maxLineW <= rect.size.x + 0.5f && !brokeWord;
  measuredW_ = maxLineW, measuredH_ = totalH;
  // Measuring passes stop here: they rasterise nothing and leave the glyphs, line count and caret
  // as they were.
  if (!place) return fits;
  contentW_ = maxLineW;
  contentH_ = totalH;
  glyphs_.clear();
  lineCount_ = int(lines.size());
  // Relies on Anchor listing its values row by row, three to a row: MiddleRight is 5, giving
  // column 2 and row 1.
  const int col = int(alignment) % 3, row = int(alignment) / 3;
  float top = rect.max().y;
  if (row == 1) top = rect.min.y + rect.size.y * 0.5f + totalH * 0.5f;
  if (row == 2) top = rect.min.y + totalH;
  float y = top;
  for (auto& l : lines) {
    const float baseline = y - l.ascent;
    float left = rect.min.x;
    if (col == 1) left = rect.min.x + (rect.size.x - l.width) * 0.5f;
    if (col == 2) left = rect.max().x - l.width;
    for (auto& p : l.chars) {
      const Char& c = chars[p.index];
      Font& f = GetFont(c.bold);
      const int g = f.GlyphIndex(c.cp == '\t' ? U' ' : c.cp);
      // Rasterises at the on-screen size: 36 units at 1.5 pixels per unit gives 54 pixels. The
      // lower bound of 1 also keeps the division below valid.
      const int px = std::clamp(int(std::lround(float(c.size) * ppu)), 1, kMaxGlyphPixels);
      const GlyphEntry& e = f.Raster(g, px);
      if (e.w == 0) continue;
      // Pixel offsets at px, back to canvas units at this character's size.
      const float k = float(c.size) / float(px);
      Glyph gl;
      // The bitmap's y runs down and the rect's runs up, so offsets are subtracted. With yoff -40,
      // h 42 and k 1, the quad spans from 2 below the baseline to 40 above it.
      gl.min = Vec2(left + p.x + float(e.xoff) * k, baseline - float(e.yoff + e.h) * k);
      gl.max = Vec2(gl.min.x + float(e.w) * k, baseline - float(e.yoff) * k);
      // The v values are swapped because min is the bottom of the quad, while uv0 in the atlas
      // entry is the top of the bitmap.
      gl.uv0 = Vec2(e.uv0.x, e.uv1.y);
      gl.uv1 = Vec2(e.uv1.x, e.uv0.y);
      gl.ownColor = c.color.has_value();
      gl.color = c.color.value_or(Vec4(1.f));
      glyphs_.push_back(gl);
    }
    // Overwritten on each pass, so the last line's values remain after the loop.
    caret_ = Vec2(left + l.width, baseline - GetFont(bold).descent() * float(size));
    caretH_ = l.height;
    y -= l.height;
  }
  return fits;
}

void Text::Populate(UiMesh& mesh) {
  EnsureLayout();
  const Vec4 base = finalColor();
  const TextureRef& tex = UiAtlas::Get().texture();
  for (const Glyph& g : glyphs_) {
    // Tagged characters keep their own colour, multiplied by the tint, and take only the alpha of
    // the label's final colour, so they fade with it: 0.5 of their own at a label alpha of 0.5
    // gives 0.25.
    const Vec4 c = g.ownColor ? Vec4(Vec3(g.color) * Vec3(tint_), g.color.a * base.a) : base;
    mesh.AddRect(g.min, g.max, g.uv0, g.uv1, PackColor(c), tex);
  }
}

}  // namespace velmora
