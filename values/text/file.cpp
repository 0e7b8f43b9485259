// values/text/file.cpp: file!'s mold (a "%" and the name, quoted when it holds characters a bare
// name cannot), its registration, and the one way names cross between the system and character
// series: file names, paths and command-line arguments are decoded by core/file_names into text
// and encoded back from it, so that a listed name reaches that very file.
#include <string>

#include "core/error.hpp"
#include "core/stack.hpp"
#include "core/text/file_names.hpp"
#include "platform/file_io.hpp"
#include "values/registry.hpp"
#include "values/text/file_actions.hpp"
#include "values/text/string_actions.hpp"
#include "values/text/string_storage.hpp"
#include "values/text/url.hpp"

namespace vyn::file {
namespace {

// Whether the first count characters from the head read back as a bare name. Some characters
// plain in a URL end a bare name: a parenthesis opens a paren, ":" starts a get-word, "@" a ref.
// A surrogate (a name's undecodable byte among them) has no UTF-8 the lexer reads: only its
// escape in the quoted form loads back.
bool bare_q(const Cell& value, int32_t count) {
  for (int32_t i = 0; i < count; ++i) {
    uint32_t c = string::char_at(series_node(value), static_cast<uint32_t>(series_head(value) + i));
    bool ends_name = c == '(' || c == ')' || c == ':' || c == '@';
    if (c <= 0x7F && (!url::plain_q(c, 0xFF) || ends_name)) return false;
    if (c >= 0xD800 && c <= 0xDFFF) return false;
  }
  return true;
}

// The quoted form escapes with carets, since the lexer decodes them there (a double quote as its
// code, since a quote ends the name whatever stands before it); the bare form writes characters as
// they are.
int32_t mold(Cell* value, Cell* buffer, const MoldOptions& o, Cell* part, int32_t limit) {
  string::append_latin1(*buffer, "%");
  int32_t count = string::length(*value);
  if (count == 0) {
    string::append_latin1(*buffer, "\"\"");
    return limit - 3;
  }
  if (part && limit < count) count = limit < 0 ? 0 : limit;
  bool bare = bare_q(*value, count);
  if (!bare) string::append_latin1(*buffer, "\"");
  for (int32_t i = 0; i < count; ++i) {
    uint32_t c =
        string::char_at(series_node(*value), static_cast<uint32_t>(series_head(*value) + i));
    if (bare)
      string::append_char(series_node(*buffer), c);
    else if (c == '"')
      string::append_latin1(*buffer, "^(22)");
    else
      string::mold_char(buffer, c, true, o.all);
  }
  if (!bare) string::append_latin1(*buffer, "\"");
  return limit - count - 1;
}

}  // namespace

void install(std::span<const Action> inherited) {
  using registry::def;
  using registry::inherit;
  registry::define(Type::file, inherited,
                   {
                       def<Action::mold>(mold),
                       def<Action::delete_>(delete_),
                       def<Action::query>(query),
                       def<Action::read>(read),
                       def<Action::rename>(rename),
                       def<Action::write>(write),
                       inherit(Action::form),
                       inherit(Action::eval_path),
                       inherit(Action::append),
                   });
}

// Names from the system and back.
Cell* push_name(std::string_view bytes, Type type) {
  std::u32string text = file_names::decode(bytes);
  Cell* out = string::make_at(stack::push_unset(), static_cast<uint32_t>(text.size()));
  for (char32_t c : text) string::append_char(series_node(*out), c);
  out->set_type(type);
  return out;
}

std::optional<std::string> name_bytes(const Cell& text) {
  int32_t n = string::length(text);
  std::u32string chars;
  chars.reserve(static_cast<size_t>(n));
  for (int32_t i = 0; i < n; ++i)
    chars.push_back(string::char_at(series_node(text), static_cast<uint32_t>(series_head(text) + i)));
  return file_names::encode(chars);
}

std::string to_local(const Cell& file, bool full) {
  std::optional<std::string> bytes = name_bytes(file);
  if (!bytes) fire(Err::script_invalid_arg, {file});
  if (full && (bytes->empty() || (*bytes)[0] != '/')) *bytes = os::current_dir() + *bytes;
  return *bytes;
}

}  // namespace vyn::file
