# kuv_add_fuzz_test(<name> SECONDS <n> SOURCES <harness and library sources...>
#                   [INCLUDES <dirs...>] [LIBS <linker flags...>])
# Builds a libFuzzer target with clang++ (the project compiler may be GCC) and
# registers a CTest test, labelled unit, that fuzzes for <n> seconds. The
# sources are compiled directly into the fuzzer so they carry its coverage.
find_program(KUV_CLANGXX NAMES clang++ clang++-14)

function(kuv_add_fuzz_test name)
  if(NOT KUV_BUILD_TESTS OR NOT KUV_CLANGXX)
    return()
  endif()
  cmake_parse_arguments(ARG "" "SECONDS" "SOURCES;INCLUDES;LIBS" ${ARGN})
  set(output ${CMAKE_CURRENT_BINARY_DIR}/${name})
  set(include_flags)
  foreach(dir ${ARG_INCLUDES} ${PROJECT_SOURCE_DIR}/libs/kuv-base/include)
    list(APPEND include_flags -I${dir})
  endforeach()
  set(sources)
  foreach(source ${ARG_SOURCES})
    list(APPEND sources ${CMAKE_CURRENT_SOURCE_DIR}/${source})
  endforeach()
  add_custom_command(OUTPUT ${output}
    COMMAND ${KUV_CLANGXX} -std=c++2b -O1 -g -fsanitize=fuzzer,address,undefined
            ${include_flags} ${sources} -o ${output} -lfmt ${ARG_LIBS}
    DEPENDS ${sources}
    COMMENT "Building fuzzer ${name}"
    VERBATIM)
  add_custom_target(${name}_build ALL DEPENDS ${output})
  set(corpus ${CMAKE_CURRENT_BINARY_DIR}/${name}_corpus)
  file(MAKE_DIRECTORY ${corpus})
  add_test(NAME ${name}
    COMMAND ${output} -max_total_time=${ARG_SECONDS} -timeout=10 -rss_limit_mb=2048 ${corpus})
  set_tests_properties(${name} PROPERTIES LABELS unit TIMEOUT 600)
endfunction()
