# kuv_add_fuzz_test(<name> SOURCES <harness and library sources...> [DEPS <targets...>]
#                   [SEEDS <folder>])
# A libFuzzer target registered as a CTest test (label fuzz) that replays its
# corpus and then explores for KUV_FUZZ_SECONDS, a short run that keeps CI
# within its time; scripts/fuzz runs the same targets for as long as wanted.
# clang cannot compile our C++23 (std::expected), so the code is
# built by GCC with comparison tracing and linked with clang's libFuzzer
# runtime; the fuzzer runs with value profiling, which turns those traced
# comparisons into its coverage signal. The sources under test are compiled
# into the fuzzer itself so that they carry the tracing. A SEEDS folder of the
# source tree is read as a second corpus; new inputs go to the build folder.
file(GLOB kuv_libfuzzer_candidates /usr/lib/llvm-*/lib/clang/*/lib/linux/libclang_rt.fuzzer-x86_64.a)
set(KUV_LIBFUZZER_RUNTIME "")
if(kuv_libfuzzer_candidates)
  list(SORT kuv_libfuzzer_candidates)
  list(GET kuv_libfuzzer_candidates -1 KUV_LIBFUZZER_RUNTIME)
endif()

set(KUV_FUZZ_SECONDS 10 CACHE STRING "Seconds each fuzz test explores after replaying its corpus")
set(KUV_FUZZ_FLOAT_HOOKS ${CMAKE_CURRENT_LIST_DIR}/fuzz_float_hooks.cpp)

function(kuv_add_fuzz_test name)
  if(NOT KUV_BUILD_TESTS)
    return()
  endif()
  if(NOT KUV_LIBFUZZER_RUNTIME)
    message(WARNING "libFuzzer runtime not found (package libclang-rt-14-dev): fuzzer ${name} not built")
    return()
  endif()
  cmake_parse_arguments(ARG "" "SEEDS" "SOURCES;DEPS" ${ARGN})
  add_executable(${name} ${ARG_SOURCES} ${KUV_FUZZ_FLOAT_HOOKS})
  target_compile_options(${name} PRIVATE -fsanitize-coverage=trace-cmp)
  kuv_speed_up_build(${name})
  target_include_directories(${name} PRIVATE ${CMAKE_CURRENT_SOURCE_DIR}/include ${CMAKE_CURRENT_SOURCE_DIR}/src)
  target_link_libraries(${name} PRIVATE ${ARG_DEPS} "$<LINK_LIBRARY:WHOLE_ARCHIVE,${KUV_LIBFUZZER_RUNTIME}>")
  set(corpus ${CMAKE_CURRENT_BINARY_DIR}/${name}_corpus)
  file(MAKE_DIRECTORY ${corpus})
  add_test(NAME ${name}
    COMMAND ${name} -max_total_time=${KUV_FUZZ_SECONDS} -use_value_profile=1 -timeout=10 -rss_limit_mb=2048
            -artifact_prefix=${CMAKE_CURRENT_BINARY_DIR}/${name}- ${corpus} ${ARG_SEEDS})
  set_tests_properties(${name} PROPERTIES LABELS fuzz TIMEOUT 600)
endfunction()
