# Writes OUT: a C++ file holding the permission manifest, the capability and the default window
# icon as constants. A missing icon yields an empty one, which leaves the context without a
# default window icon.
function(to_hex path var)
  if(EXISTS "${path}")
    file(READ "${path}" hex HEX)
  else()
    set(hex "")
  endif()
  string(REGEX REPLACE "([0-9a-f][0-9a-f])" "0x\\1," hex "${hex}")
  set(${var} "${hex}" PARENT_SCOPE)
endfunction()

to_hex("${MANIFEST}" manifest_hex)
to_hex("${CAPABILITY}" capability_hex)
to_hex("${ICON}" icon_hex)
file(WRITE "${OUT}" "// Generated from permissions/ and icons/. Do not edit.
#include \"context/permission_files.h\"

namespace {
const unsigned char manifest[] = {${manifest_hex} 0};
const unsigned char capability[] = {${capability_hex} 0};
const unsigned char icon[] = {${icon_hex} 0};
}  // namespace

namespace context {
std::string_view app_manifest_json() {
    return {reinterpret_cast<const char*>(manifest), sizeof manifest - 1};
}
std::string_view main_capability_json() {
    return {reinterpret_cast<const char*>(capability), sizeof capability - 1};
}
std::span<const unsigned char> default_icon_png() { return {icon, sizeof icon - 1}; }
}  // namespace context
")
