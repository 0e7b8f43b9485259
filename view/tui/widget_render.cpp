// view/tui/widget_render.cpp: the render pass: the widget tree into the cell buffer, the default
// text renderer, and images as cells.
#include <algorithm>

#include "values/series/block.hpp"
#include "values/images/image.hpp"
#include "values/series/series.hpp"
#include "view/tui/screen/ansi_out.hpp"
#include "view/tui/screen/console_mode.hpp"
#include "view/tui/draw/draw.hpp"
#include "view/tui/screen/text_layout.hpp"
#include "view/tui/widgets/widgets.hpp"

namespace vyn::tui {
namespace {

// Paints the current window into the cell buffer and hands the finished frame to the terminal.
// present decides whether a frame is due and calls render_current, which sizes the buffer and
// starts render_tree at the window's widget. render_tree adds up offsets, lets the widget's own
// render function or render_field paint it, then walks its pane, so children land on top of their
// parent. The default painting is render_in, which layers background, image, text and draw
// commands inside a clip rectangle. Renderers leave the caret's place in the shared frame state,
// so present reads it after the pass.
constexpr int max_depth = 100;  // a pane that holds its own ancestor is not followed forever

// Style of a face: its colour as background, its font's colour as foreground, its alignment.
Style face_style(const Cell& face) {
  Style s;
  // The type is tested here because face_color answers 0 both for black and for no colour; without
  // a tuple the style keeps its default.
  if (facet_of(face, facet::color).is(Type::tuple)) s.bg = rgb_to_256(face_color(face));
  Cell font = facet_of(face, facet::font);
  Cell fc = field_of(font, font_field::color);
  if (fc.is(Type::tuple)) s.fg = rgb_to_256(tuple_color(fc));
  s.align = para_align(face);
  return s;
}

// The string after `hint` in the face's options, or none.
Cell hint_of(const Cell& face) {
  Cell options = facet_of(face, facet::options);
  if (!options.is(Type::block)) return make_none();
  int32_t n = block::vs_length(options);
  // Moves one item at a time, so the word is found at odd and even places alike. Stopping at i + 1
  // < n keeps the value inside the block.
  for (int32_t i = 0; i + 1 < n; ++i) {
    Cell key = *block::vs_abs_at(options, series_head(options) + i);
    Cell value = *block::vs_abs_at(options, series_head(options) + i + 1);
    if (word_is(key, ViewWord::hint) && value.is(Type::string)) return value;
  }
  return make_none();
}

void draw_face_text(int x, int y, Widget* w, const Rect& clip, Style style, uint32_t flags) {
  CellBuffer& buf = buffer();
  // Prepared rich-text cells replace the plain text, so alignment and the hint play no part for
  // them.
  if (type_is(w, ViewWord::rich_text) && !w->rich.empty()) {
    draw_cells(buf, w->rich, x, y, clip, flags);
    return;
  }
  std::u32string text = text_of(facet_of(w->face, facet::text));
  if (text.empty()) {
    Cell hint = hint_of(w->face);
    if (hint.is(Type::none_)) return;
    text = text_of(hint);
    // Dimming sets the hint apart from text that is really in the face.
    flags |= attr::dim;
  }
  int width, height;
  widget_size(w, width, height);
  TextSize size = measure_wrapped(text, width);
  // Shifts the whole text block: 6 columns in a width of 20 start 7 further right. The max keeps
  // text wider than the widget at its left edge.
  if (style.align & align::center) x += std::max(0, (width - size.width) / 2);
  else if (style.align & align::right) x += std::max(0, width - size.width);
  if (style.align & align::middle) y += std::max(0, (height - size.lines) / 2);
  else if (style.align & align::bottom) y += std::max(0, height - size.lines);
  draw_text(buf, text, x, y, clip, style, flags);
}

void render_tree(Widget* w, int x, int y, int depth);

void render_pane(const Cell& face, int x, int y, int depth) {
  Cell pane = facet_of(face, facet::pane);
  if (!pane.is(Type::block)) return;
  for (int32_t i = 0; i < block::vs_length(pane); ++i) {  // re-read: rendering may allocate
    Widget* child = face_handle(*block::vs_abs_at(pane, series_head(pane) + i));
    // A child with a window of its own is not painted as part of this one.
    if (child && !child->window) render_tree(child, x, y, depth + 1);
  }
}

void render_tree(Widget* w, int x, int y, int depth) {
  // Returning before the pane is walked means a hidden widget hides its children too.
  if (depth > max_depth || (w->flags & wflag::hidden)) return;
  // The root's own offset is left out because the buffer's 0,0 is the window's corner;
  // absolute_position skips it likewise.
  if (w->parent) x += static_cast<int>(w->x1), y += static_cast<int>(w->y1);
  if (w->render) w->render(x, y, w);
  else render_field(x, y, w, render::escapes);
  render_pane(w->face, x, y, depth);
}

}  // namespace

namespace widgets {

// Cuts the widget's rectangle to its parent's and to the buffer: columns 8 to 18 in a parent
// spanning 0 to 12 become 8 to 12. The result can have no area, so callers test empty().
Rect clip_of(int x, int y, const Widget* w) {
  int width, height;
  widget_size(w, width, height);
  Rect r{x, y, x + width, y + height};
  const Widget* p = w->parent;
  // A parent that is itself the root is not consulted; the buffer's edges limit its children
  // instead.
  if (p && p->parent) {
    int px, py, pw, ph;
    absolute_position(p, px, py);
    widget_size(p, pw, ph);
    r.x1 = std::max(r.x1, px), r.y1 = std::max(r.y1, py);
    r.x2 = std::min(r.x2, px + pw), r.y2 = std::min(r.y2, py + ph);
  }
  r.x1 = std::max(r.x1, 0), r.y1 = std::max(r.y1, 0);
  r.x2 = std::min(r.x2, buffer().width()), r.y2 = std::min(r.y2, buffer().height());
  return r;
}

}  // namespace widgets

void render_field(int x, int y, Widget* w, uint32_t flags) {
  widgets::render_in(x, y, w, flags, widgets::clip_of(x, y, w));
}

// The order of the steps is the stacking order: each layer overwrites cells of the one before. x
// and y stay the widget's unclipped corner, so content cut off at the left or top does not slide
// into view.
void widgets::render_in(int x, int y, Widget* w, uint32_t flags, const Rect& clip) {
  if (clip.empty()) return;
  Style style = face_style(w->face);
  CellBuffer& buf = buffer();
  for (int row = clip.y1; row < clip.y2; ++row)
    for (int col = clip.x1; col < clip.x2; ++col) buf.at(col, row) = {U' ', style.bg, 0, 0};
  if (!w->image_cells.empty() && w->image_width > 0) {
    std::vector<ScreenCell> row_cells;
    // The flat cell list is cut into rows of image_width: 6 cells of width 3 give rows 0 and 1.
    // The test above for a width over 0 is what lets this loop end.
    for (size_t i = 0; i * w->image_width < w->image_cells.size(); ++i) {
      auto first = w->image_cells.begin() + static_cast<long>(i * w->image_width);
      row_cells.assign(first, first + w->image_width);
      draw_cells(buf, row_cells, x, y + static_cast<int>(i), clip, 0);
    }
  }
  if (series::is_char_series(w->ui.type())) draw_text(buf, text_of(w->ui), x, y, clip, style, flags);
  // With ui_only a renderer such as the group box keeps the face's text for itself and places it
  // on its own.
  if (!(flags & render::ui_only)) draw_face_text(x, y, w, clip, style, flags);
  Cell draw = facet_of(w->face, facet::draw);
  if (!draw.is(Type::block) || block::vs_length(draw) <= 0) return;
  draw::Target target{&buf, x, y, clip, style.bg};
  draw::run(&target, w->face, draw, true);
}

void render_current() {
  WindowState* s = ui().current;
  if (!s || !s->widget) return;
  int width = std::min(static_cast<int>(s->x2 - s->x1), console().width);
  int height = std::min(static_cast<int>(s->y2 - s->y1), console().height);
  buffer().resize(width, height);
  // -1 marks the caret as unplaced; a widget that shows it sets both values during the walk below.
  frame().caret_col = frame().caret_row = -1;
  render_tree(s->widget, 0, 0, 0);
}

void present() {
  FrameState& f = frame();
  WindowState* s = ui().current;
  if (!s || !s->widget) return;
  int height = std::min(static_cast<int>(s->y2 - s->y1), console().height);
  if (f.fullscreen) f.scroll_x = f.scroll_y = 0;
  else if (console().height < f.scroll_y + height) f.scroll_y = console().height - height;
  if (!f.redraw_needed) return;
  render_current();
  Widget* focused = ui().focused;
  // Must follow render_current, which resets and refills caret_row.
  bool caret = focused && (focused->flags & wflag::caret) && f.caret_row >= 0 &&
               f.caret_row < buffer().height();  // a caret the frame cannot place is hidden
  if (!caret) set_cursor_visible(false);
  if (f.fullscreen) set_alternate_screen(true);
  write_frame(caret);
  if (caret) set_cursor_visible(true);
}

void image_to_cells(Widget* w) {
  // Cleared before the checks, so an image that is gone or a widget without area leaves no old
  // cells for render_in to draw.
  w->image_cells.clear();
  w->image_width = 0;
  Cell img = facet_of(w->face, facet::image);
  int width, height;
  widget_size(w, width, height);
  if (!img.is(Type::image) || width <= 0 || height <= 0) return;
  int iw = image::width(img), ih = image::height(img);
  if (iw <= 0 || ih <= 0) return;
  const uint32_t* px = image::pixels(img);
  bool rgb = frame().color_depth == 4;
  auto colour = [&](uint32_t p) {
    uint32_t r = (p >> 16) & 0xFF, g = (p >> 8) & 0xFF, b = p & 0xFF;
    // Pixels hold red above blue, while rgb_to_256 takes red in the lowest byte as tuple_color
    // packs it, so the bytes are swapped: 0x102030 becomes 0x302010.
    return rgb ? color::rgb(p & 0xFFFFFF) : rgb_to_256(r | g << 8 | b << 16);
  };
  auto sample = [&](int x, int y) {  // nearest pixel of the image scaled to width x 2*height
    // Multiplying before dividing keeps the integer scaling from collapsing to 0. For an image 8
    // pixels high in 2 cells, sample row 3 reads pixel row 3 * 8 / 4 = 6.
    return px[static_cast<size_t>(y * ih / (2 * height)) * iw + x * iw / width];
  };
  w->image_cells.resize(static_cast<size_t>(width) * height);
  w->image_width = width;
  for (int y = 0; y < height; ++y)
    for (int x = 0; x < width; ++x) {
      // One cell shows two pixels, one above the other: the lower half block takes the lower pixel
      // as foreground, and the upper one shows through as background.
      uint32_t upper = sample(x, 2 * y), lower = sample(x, 2 * y + 1);
      ScreenCell& c = w->image_cells[static_cast<size_t>(y) * width + x];
      // An upper pixel with zero alpha makes the whole cell blank.
      if ((upper >> 24) == 0) c = {U' ', 0, 0, 0};
      else c = {0x2584, colour(upper), colour(lower), 0};
    }
}

}  // namespace vyn::tui
