#include "engine/render/UiPainter.h"

#include <algorithm>
#include <cfloat>
#include <cmath>

namespace engine {

namespace {

// Basic Latin and Latin-1, Latin Extended-A, general punctuation and the currency signs: the
// texts of a game translated into the usual European languages, with its prices.
const ImWchar kGlyphRanges[] = {0x0020, 0x00FF, 0x0100, 0x017F, 0x2000, 0x206F, 0x20A0, 0x20CF, 0};
// Titles and big buttons (a splash title, a level number on a phone) are drawn from the 128 px
// size instead of blowing up the 64 px one; it holds Basic Latin and Latin-1 only, which keeps
// the atlas small.
const ImWchar kTitleGlyphRanges[] = {0x0020, 0x00FF, 0};
constexpr float kFontSizes[] = {16.f, 32.f, 64.f, 128.f};

Color multiply(const Color& a, const Color& b) {
  return {a.r * b.r, a.g * b.g, a.b * b.b, a.a * b.a};
}

// One UTF-8 character on from p (never past end).
const char* nextChar(const char* p, const char* end) {
  if (p >= end) return end;
  ++p;
  while (p < end && (static_cast<unsigned char>(*p) & 0xC0) == 0x80) ++p;
  return p;
}

}  // namespace

ImU32 toImColor(const Color& c) {
  auto byte = [](float v) { return static_cast<int>(std::clamp(v, 0.f, 1.f) * 255.f + 0.5f); };
  return IM_COL32(byte(c.r), byte(c.g), byte(c.b), byte(c.a));
}

void UiPainter::loadFonts(ImFontAtlas& atlas, const std::filesystem::path& ttf,
                          const std::function<void(const std::string&)>& logError) {
  fonts_.clear();
  std::error_code ec;
  if (!std::filesystem::is_regular_file(ttf, ec)) {
    if (logError) logError("[ui] font '" + ttf.string() + "' not found; using the built-in one");
    fonts_.push_back(atlas.AddFontDefault());
    return;
  }
  for (float size : kFontSizes) {
    ImFontConfig cfg;
    // Big sizes are crisp enough without horizontal oversampling, and it triples their space.
    cfg.OversampleH = size > 40.f ? 1 : 2;
    cfg.OversampleV = 1;
    ImFont* f = atlas.AddFontFromFileTTF(ttf.string().c_str(), size, &cfg,
                                         size > 100.f ? kTitleGlyphRanges : kGlyphRanges);
    if (!f) {
      if (logError)
        logError("[ui] font '" + ttf.string() + "' cannot be read; using the built-in one");
      fonts_.assign(1, atlas.AddFontDefault());
      return;
    }
    fonts_.push_back(f);
  }
}

ImFont* UiPainter::font(float pixels) const {
  for (ImFont* f : fonts_)
    if (f->FontSize >= pixels) return f;
  return fonts_.empty() ? nullptr : fonts_.back();
}

std::vector<UiPainter::Line> UiPainter::layoutLabel(const TextLabel& label, const Rect& rect,
                                                    float px, ImFont* f) const {
  const float width = rect.size().x;
  std::vector<Line> lines;
  const char* p = label.text.data();
  const char* const end = p + label.text.size();
  while (true) {
    const char* paragraphEnd = std::find(p, end, '\n');
    if (!label.wrap || width <= 0.f) {
      lines.push_back({p, paragraphEnd, {}, 0.f});
    } else {
      const char* s = p;
      do {
        const char* cut = f->CalcWordWrapPositionA(px / f->FontSize, s, paragraphEnd, width);
        if (cut <= s) cut = nextChar(s, paragraphEnd);  // one glyph wider than the box
        const char* e = cut;
        while (e > s && e[-1] == ' ') --e;
        lines.push_back({s, e, {}, 0.f});
        s = cut;
        while (s < paragraphEnd && (*s == ' ' || *s == '\t')) ++s;
      } while (s < paragraphEnd);
    }
    if (paragraphEnd == end) break;
    p = paragraphEnd + 1;
  }

  // The block of lines sits in the middle of the rectangle's height.
  float y = rect.center().y - px * static_cast<float>(lines.size()) * 0.5f;
  for (Line& l : lines) {
    l.width = f->CalcTextSizeA(px, FLT_MAX, 0.f, l.begin, l.end).x;
    float x = rect.min.x;
    if (label.alignment == TextAlign::center) x = rect.center().x - l.width * 0.5f;
    if (label.alignment == TextAlign::right) x = rect.max.x - l.width;
    l.at = {x, y};
    y += px;
  }
  return lines;
}

void UiPainter::paintLabel(const TextLabel& label, const Rect& rect, float scale,
                           ImDrawList& list) const {
  const float px = label.size * scale;
  ImFont* f = font(px);
  if (!f || px < 1.f || label.text.empty()) return;
  const ImU32 col = toImColor(label.color);
  for (const Line& l : layoutLabel(label, rect, px, f))
    if (l.end > l.begin) list.AddText(f, px, ImVec2(l.at.x, l.at.y), col, l.begin, l.end);
}

std::optional<Rect> UiPainter::textBounds(const TextLabel& label, const Rect& rect,
                                          float scale) const {
  const float px = label.size * scale;
  ImFont* f = font(px);
  if (!f || px < 1.f || label.text.empty()) return std::nullopt;
  std::optional<Rect> box;
  for (const Line& l : layoutLabel(label, rect, px, f)) {
    const Rect r{l.at, l.at + glm::vec2(l.width, px)};
    box = box ? Rect{glm::min(box->min, r.min), glm::max(box->max, r.max)} : r;
  }
  return box;
}

void UiPainter::paintTree(const SceneObject& o, glm::vec2 screen, float scale, ImDrawList& list,
                          const UiTextureLookup& textures) const {
  if (!o.activeSelf()) return;
  if (auto rect = screenRect(o, screen)) {
    if (const Image* image = o.getComponent<Image>(); image && image->enabled()) {
      Color c = image->color;
      if (const Button* b = o.getComponent<Button>(); b && b->enabled()) c = multiply(c, b->tint());
      const ImTextureID tex =
          image->texture.empty() || !textures ? nullptr : textures(image->texture);
      // A fill below 1 draws the left part of the rectangle and of the texture.
      const float fill = std::clamp(image->fillAmount, 0.f, 1.f);
      const float right = rect->min.x + rect->size().x * fill;
      const ImVec2 a(rect->min.x, rect->min.y), z(right, rect->max.y);
      // A widget turned about its Z axis (the on-screen steering wheel) turns round its centre;
      // on the screen y runs down, so a positive angle turns clockwise.
      const float turn = glm::radians(Transform::toEuler(o.transform().localRotation()).z);
      if (fill <= 0.f) {
        // nothing of it shows
      } else if (std::abs(turn) > 1e-4f) {
        const glm::vec2 mid = rect->center(), half = rect->size() * 0.5f;
        const float cs = std::cos(turn), sn = std::sin(turn);
        auto corner = [&](float x, float y) {
          return ImVec2(mid.x + x * cs - y * sn, mid.y + x * sn + y * cs);
        };
        const float x1 = -half.x + 2.f * half.x * fill;
        const ImVec2 p0 = corner(-half.x, -half.y), p1 = corner(x1, -half.y),
                     p2 = corner(x1, half.y), p3 = corner(-half.x, half.y);
        if (tex)
          list.AddImageQuad(tex, p0, p1, p2, p3, ImVec2(0, 1), ImVec2(fill, 1), ImVec2(fill, 0),
                            ImVec2(0, 0), toImColor(c));
        else if (c.a > 0.f)
          list.AddQuadFilled(p0, p1, p2, p3, toImColor(c));
      } else if (tex) {
        // Textures are stored bottom row first (as the 3D ones): v runs up.
        list.AddImage(tex, a, z, ImVec2(0, 1), ImVec2(fill, 0), toImColor(c));
      } else if (c.a > 0.f) {
        list.AddRectFilled(a, z, toImColor(c));
      }
    }
    if (const TextLabel* label = o.getComponent<TextLabel>(); label && label->enabled())
      paintLabel(*label, *rect, scale, list);
  }
  for (auto& child : o.children()) paintTree(*child, screen, scale, list, textures);
}

namespace {

// The outermost canvases of the active objects in the order they are painted; a canvas inside
// another is part of its tree.
std::vector<std::pair<const Canvas*, const SceneObject*>> canvasesOf(const Engine& engine) {
  std::vector<std::pair<const Canvas*, const SceneObject*>> canvases;
  std::function<void(const SceneObject&)> collect = [&](const SceneObject& o) {
    if (!o.activeSelf()) return;
    if (const Canvas* c = o.getComponent<Canvas>(); c && c->enabled()) {
      canvases.push_back({c, &o});
      return;
    }
    for (auto& child : o.children()) collect(*child);
  };
  for (const SceneObject* root : engine.roots()) collect(*root);
  std::stable_sort(canvases.begin(), canvases.end(),
                   [](auto& a, auto& b) { return a.first->order < b.first->order; });
  return canvases;
}

// What paintTree() draws first, in its order: the first object whose Image or TextLabel shows
// anything. Sets `found` once it is met; the backdrop is its colour when it is a plain opaque
// Image over the whole screen.
void firstPainted(const SceneObject& o, glm::vec2 screen, bool& found,
                  std::optional<Color>& backdrop) {
  if (found || !o.activeSelf()) return;
  if (auto rect = screenRect(o, screen)) {
    const Image* image = o.getComponent<Image>();
    if (image && image->enabled() && image->fillAmount > 0.f &&
        (!image->texture.empty() || image->color.a > 0.f)) {
      found = true;
      Color c = image->color;
      if (const Button* b = o.getComponent<Button>(); b && b->enabled()) c = multiply(c, b->tint());
      const bool turned = std::abs(Transform::toEuler(o.transform().localRotation()).z) > 1e-4f;
      const bool whole = rect->min.x <= 0.f && rect->min.y <= 0.f && rect->max.x >= screen.x &&
                         rect->max.y >= screen.y;
      if (image->texture.empty() && c.a >= 1.f && image->fillAmount >= 1.f && !turned && whole)
        backdrop = Color{c.r, c.g, c.b, 1.f};
      return;
    }
    const TextLabel* label = o.getComponent<TextLabel>();
    if (label && label->enabled() && !label->text.empty()) {
      found = true;
      return;
    }
  }
  for (auto& child : o.children()) firstPainted(*child, screen, found, backdrop);
}

}  // namespace

std::optional<Color> UiPainter::backdrop(const Engine& engine, glm::vec2 screenSize) const {
  bool found = false;
  std::optional<Color> colour;
  for (auto& [canvas, o] : canvasesOf(engine)) {
    firstPainted(*o, screenSize, found, colour);
    if (found) break;
  }
  return colour;
}

void UiPainter::paint(const Engine& engine, glm::vec2 screenSize, ImDrawList& list,
                      const UiTextureLookup& textures) const {
  for (auto& [canvas, o] : canvasesOf(engine))
    paintTree(*o, screenSize, canvas->scale(screenSize), list, textures);
}

}  // namespace engine
