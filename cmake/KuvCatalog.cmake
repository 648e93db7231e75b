# kuv_embed_catalog(<target> FUNCTION <qualified name> HEADER <header> DIR <folder> LANGUAGES <tag>...)
# Builds Fluent catalogs into the target: each language's <folder>/<tag>.ftl
# becomes one entry of the table that the generated function returns, in the
# order given. <header> declares the function.
function(kuv_embed_catalog target)
  cmake_parse_arguments(ARG "" "FUNCTION;HEADER;DIR" "LANGUAGES" ${ARGN})
  set(entries "")
  foreach(language IN LISTS ARG_LANGUAGES)
    set(ftl ${ARG_DIR}/${language}.ftl)
    set_property(DIRECTORY APPEND PROPERTY CMAKE_CONFIGURE_DEPENDS ${ftl})
    file(READ ${ftl} source)
    string(APPEND entries "    {\"${language}\", R\"ftl(${source})ftl\"},\n")
  endforeach()
  string(MAKE_C_IDENTIFIER ${ARG_FUNCTION} file_stem)
  set(generated ${CMAKE_CURRENT_BINARY_DIR}/generated/${file_stem}.cpp)
  file(CONFIGURE OUTPUT ${generated} CONTENT "// Generated from the Fluent sources when the build is configured.
#include <${ARG_HEADER}>

namespace {

constexpr kuv::localization::CatalogEntry entries[] = {
${entries}};

} // namespace

kuv::localization::CatalogTable ${ARG_FUNCTION}() { return entries; }
" @ONLY)
  target_sources(${target} PRIVATE ${generated})
endfunction()
