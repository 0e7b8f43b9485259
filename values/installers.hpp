// values/installers.hpp: the registration routine of each datatype, declared from
// values/installers.def.
#pragma once

namespace vyn {

#define VYN_INSTALLER(type, family, installer) \
  namespace family {                           \
  void installer();                            \
  }
#include "values/installers.def"
#undef VYN_INSTALLER

namespace datatype {
void make_type_words();  // once the global context exists
}  // namespace datatype

}  // namespace vyn
