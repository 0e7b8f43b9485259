// boot/view_refresh.cpp: the text UI set up for this terminal on a start from the boot image.
//
// The library's view platform ran its init when the image was made: system/view holds the screen
// face, fonts and metrics that init makes. What init leaves that depends on this run is the back
// end's own state (colour depth, event sender) and the screen's size, so only those are done
// again; making the screen face anew would cost a third of an empty script's start.
#include "boot/system_object.hpp"

#include "values/numbers/points/pair.hpp"
#include "values/objects/context.hpp"
#include "values/objects/object.hpp"
#include "values/predefined.hpp"
#include "values/series/block.hpp"
#include "values/words/symbol.hpp"
#include "values/words/word.hpp"
#include "view/tui/backend.hpp"
#include "view/tui/screen/console_mode.hpp"

namespace vyn::system_object {
namespace {

// The one screen face init makes, or null when screens holds anything else.
Cell* screen_size_slot(const Cell& view) {
  Cell screens = field(view, "screens");
  if (!screens.is(Type::block) || block::length_total(screens) != 1) return nullptr;
  const Cell& screen = block::cells(screens)[0];
  if (!field(screen, "type").is(Type::word)) return nullptr;
  return field_slot(screen, "size");
}

}  // namespace

ViewRefresh refresh_view() {
  Cell view = field(*word::value_cell(predefined::word(predefined::W::system)), "view");
  Cell platform = field(view, "platform");
  if (!platform.is(Type::object) || !field(platform, "init").is(Type::function)) return ViewRefresh::none_needed;
  Cell* size = screen_size_slot(view);
  if (!size) return ViewRefresh::run_init;
  if (word::value_cell(word::load("_gui-init"))->is(Type::routine)) tui::gui_init(platform);
  tui::query_screen_size();
  // written as the face's make wrote it: the face had no state yet, so its handler did nothing
  // but look for reactions, which no face has at start
  if ((size = screen_size_slot(view))) *size = pair::make(tui::console().width, tui::console().height);
  return ViewRefresh::done;
}

}  // namespace vyn::system_object
