#pragma once
// Text labels in DejaVu Sans (stb_truetype; glyphs rasterised at the on-screen pixel size into
// the UI atlas). Size, colour, alignment, word wrap, best fit and rich text: <b>, <i> (drawn
// upright), <color=#RRGGBB[AA]> or a colour name, <size=N>. A tag that is not understood, or
// a closing tag without its opening, is shown as written.
#include <optional>
#include <string>
#include <string_view>
#include <vector>

#include "platform/ui/Graphic.h"

namespace velmora {

struct RichSpan {
  std::string text;
  bool bold = false;
  bool italic = false;
  std::optional<Vec4> color;
  int size = 0;  // 0: the label's size
};
/// Splits rich text into styled spans (adjacent text of one style is one span).
std::vector<RichSpan> ParseRichText(std::string_view text);
/// UTF-8 to code points; malformed bytes become U+FFFD.
std::u32string DecodeUtf8(std::string_view text);
/// The byte length of the last code point of text (for Backspace).
size_t LastCodepointBytes(std::string_view text);

class Text : public Graphic {
 public:
  enum class Anchor { UpperLeft, UpperCenter, UpperRight, MiddleLeft, MiddleCenter, MiddleRight, LowerLeft, LowerCenter, LowerRight };

  std::string text;
  int fontSize = 36;  // canvas units (the em size)
  bool bold = false;
  Anchor alignment = Anchor::UpperLeft;
  /// Wraps words at the rect's width (else one line per '\n', running past the edge).
  bool wrap = true;
  bool supportRichText = true;
  float lineSpacing = 1.f;
  /// Picks the largest size in [minSize, maxSize] at which everything fits the rect.
  bool bestFit = false;
  int bestFitMinSize = 10, bestFitMaxSize = 60;
  /// A label whose text outgrows its rect at fontSize (a wrapped line too many, a word or an
  /// unwrapped line too wide) is drawn smaller, down to shrinkMinFraction of fontSize, instead
  /// of spilling over what lies next to it. Off for text that scrolls (input fields).
  bool shrinkToFit = true;
  float shrinkMinFraction = 0.5f;

  Text() { raycastTarget = false; }

  void Populate(UiMesh& mesh) override;
  /// The size used by the last layout (best fit's choice).
  int appliedFontSize();
  /// The size the text needs unwrapped (width) or wrapped to the rect (height), canvas units,
  /// at fontSize (at best fit's choice with bestFit), so a panel can be sized to its label.
  float preferredWidth();
  float preferredHeight();
  /// Lines in the last layout.
  int lineCount();

  struct Glyph {
    Vec2 min, max;    // rect space
    Vec2 uv0, uv1;    // uv at min and max
    Vec4 color;
    bool ownColor;
  };
  /// The laid out glyphs (rect space), current with the rect and settings.
  const std::vector<Glyph>& glyphs();
  /// Where a caret after the text would stand (rect space, baseline-bottom of the last line).
  Vec2 caretPosition();
  float caretHeight();

 private:
  void EnsureLayout();
  bool LayoutAt(int size, bool place);
  std::vector<Glyph> glyphs_;
  // Everything the layout depends on; the cached layout is current while this matches.
  struct LayoutInputs {
    std::string text;
    int size = -1, bestFitMin = 0, bestFitMax = 0, atlasGeneration = -1;
    bool bold = false, wrap = true, rich = true, bestFit = false, shrink = true;
    float shrinkMin = 0.5f;
    Anchor alignment = Anchor::UpperLeft;
    float lineSpacing = 1.f, pixelsPerUnit = 0.f;
    Vec2 rectSize{-1.f};
    bool operator==(const LayoutInputs&) const = default;
  };
  LayoutInputs laidOut_;
  Vec2 laidOutOrigin_{0.f};  // rect().min the glyphs were placed for
  int applied_ = 0;
  int lineCount_ = 0;
  float contentW_ = 0.f, contentH_ = 0.f;
  float measuredW_ = 0.f, measuredH_ = 0.f;  // of the last LayoutAt, placed or not
  Vec2 caret_{0.f};
  float caretH_ = 0.f;
};

}  // namespace velmora
