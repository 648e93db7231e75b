# Shared target helpers: every library and test gets the same warnings and,
# in the sanitizer preset, the same instrumentation.

set(KUV_WARNINGS -Wall -Wextra -Wpedantic)

# Build speed (CI may have two cores): each target is compiled in unity
# batches, so the standard, fmt and GoogleTest headers are parsed once per
# batch instead of once per file; batches stay small enough that two cores
# always have work. A file that cannot share a batch says so with
# SKIP_UNITY_BUILD_INCLUSION.
option(KUV_UNITY_BUILD "Compile each target in unity batches" ON)
set(KUV_UNITY_BATCH_SIZE 16 CACHE STRING "Source files per unity batch")

# mold links the many sanitizer-instrumented test executables several times
# faster than ld.bfd; lld is the fallback.
include(CheckLinkerFlag)
check_linker_flag(CXX "-fuse-ld=mold" KUV_LINKER_MOLD)
if(KUV_LINKER_MOLD)
  add_link_options(-fuse-ld=mold)
else()
  check_linker_flag(CXX "-fuse-ld=lld" KUV_LINKER_LLD)
  if(KUV_LINKER_LLD)
    add_link_options(-fuse-ld=lld)
  endif()
endif()

function(kuv_speed_up_build target)
  if(KUV_UNITY_BUILD)
    set_target_properties(${target} PROPERTIES UNITY_BUILD ON UNITY_BUILD_BATCH_SIZE ${KUV_UNITY_BATCH_SIZE})
  endif()
endfunction()

if(KUV_SANITIZE)
  # GCC's null and alignment checks double the time of a compile: every
  # dereference gets its own check. AddressSanitizer already stops at the
  # first access through a null pointer with its stack, and x86-64 reads
  # misaligned data as it is; every other undefined-behaviour check stays.
  add_compile_options(-fsanitize=address,undefined -fno-sanitize=null,alignment
                      -fno-omit-frame-pointer -fno-sanitize-recover=undefined)
  add_link_options(-fsanitize=address,undefined)
  # Every test is a process of its own, and an instrumented executable linked
  # as PIE carries millions of relative relocations (the sanitizers' tables)
  # that the loader applies at each start: a third of a short GUI test's time.
  # Linked at a fixed address, the tables are ready as they lie in the file.
  add_link_options(-no-pie)
endif()

# kuv_add_library(<name> SOURCES ... [PUBLIC_DEPS ...] [PRIVATE_DEPS ...])
# Declares library <name> with the alias kuv::<short>, where <short> drops the "kuv-" prefix.
function(kuv_add_library name)
  cmake_parse_arguments(ARG "" "" "SOURCES;PUBLIC_DEPS;PRIVATE_DEPS" ${ARGN})
  add_library(${name} STATIC ${ARG_SOURCES})
  string(REGEX REPLACE "^kuv-" "" short ${name})
  add_library(kuv::${short} ALIAS ${name})
  target_include_directories(${name} PUBLIC ${CMAKE_CURRENT_SOURCE_DIR}/include
                                     PRIVATE ${CMAKE_CURRENT_SOURCE_DIR}/src)
  target_compile_options(${name} PRIVATE ${KUV_WARNINGS})
  target_link_libraries(${name} PUBLIC ${ARG_PUBLIC_DEPS} PRIVATE ${ARG_PRIVATE_DEPS})
  kuv_speed_up_build(${name})
endfunction()

# kuv_add_test(<name> LABEL unit|gtk|peer [OWN_DISPLAY] [FRESH_SUITES ...] SOURCES ... DEPS ...)
# One GoogleTest executable. Each of its suites becomes a CTest test carrying
# the label, its tests run one after another in one process: a sanitised
# executable takes a second or more of processor time to start, several
# times what most tests take. A suite named in FRESH_SUITES gives each of its
# tests a process of its own: its tests change what lives as long as the
# process (a recording, GTK's settings, a bus name) and would find each
# other's changes. gtk tests share the virtual display of the run; peer
# tests start their own servers. OWN_DISPLAY tests get a private display per
# process: those that send real input or grab the pointer, which windows of
# other tests would disturb.
function(kuv_add_test name)
  if(NOT KUV_BUILD_TESTS)
    return()
  endif()
  cmake_parse_arguments(ARG "OWN_DISPLAY" "LABEL" "SOURCES;DEPS;FRESH_SUITES" ${ARGN})
  if(NOT ARG_LABEL)
    set(ARG_LABEL unit)
  endif()
  add_executable(${name} ${ARG_SOURCES})
  target_compile_options(${name} PRIVATE ${KUV_WARNINGS})
  target_link_libraries(${name} PRIVATE ${ARG_DEPS} GTest::gtest GTest::gmock GTest::gtest_main)
  kuv_speed_up_build(${name})
  set(env "")
  set(emulator "")
  if(ARG_LABEL STREQUAL "gtk")
    set(emulator ${PROJECT_SOURCE_DIR}/scripts/with-display)
    if(ARG_OWN_DISPLAY)
      set(emulator ${PROJECT_SOURCE_DIR}/scripts/with-own-display)
    endif()
    # GTK and its libraries keep process-lifetime allocations that leak checking reports.
    set(env "ASAN_OPTIONS=detect_leaks=0")
  endif()
  string(REPLACE ";" "," fresh "${ARG_FRESH_SUITES}")
  set(suites_file ${CMAKE_CURRENT_BINARY_DIR}/${name}_suites.cmake)
  add_custom_command(TARGET ${name} POST_BUILD
    COMMAND ${CMAKE_COMMAND}
      -D TARGET=${name}
      -D EXECUTABLE=$<TARGET_FILE:${name}>
      -D EMULATOR=${emulator}
      -D WORKING_DIRECTORY=${CMAKE_CURRENT_BINARY_DIR}
      -D LABEL=${ARG_LABEL}
      -D ENVIRONMENT=${env}
      -D FRESH_SUITES=${fresh}
      -D OUTPUT=${suites_file}
      -P ${PROJECT_SOURCE_DIR}/cmake/KuvListSuites.cmake
    BYPRODUCTS ${suites_file}
    VERBATIM)
  # CTest reads the list only once the executable is built.
  set(include_file ${CMAKE_CURRENT_BINARY_DIR}/${name}_include.cmake)
  file(WRITE ${include_file}
    "if(EXISTS \"${suites_file}\")\n"
    "  include(\"${suites_file}\")\n"
    "else()\n"
    "  add_test(${name}_NOT_BUILT ${name}_NOT_BUILT)\n"
    "endif()\n")
  set_property(DIRECTORY APPEND PROPERTY TEST_INCLUDE_FILES ${include_file})
endfunction()
