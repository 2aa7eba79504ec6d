# libFuzzer targets, built with clang, AddressSanitizer and UBSan:
#   CC=clang CXX=clang++ cmake -DKESTRUNE_BUILD_FUZZ=ON -DKESTRUNE_SANITIZE=ON -DKESTRUNE_BUILD_APP=OFF
# scripts/fuzz-short.sh runs every target briefly, scripts/fuzz.sh one for longer.
# The core (core/fuzz) and the shell (shell/fuzz) each declare their own
# targets with kestrune_fuzz_target; the top level writes the list once all
# are declared.
if(NOT CMAKE_CXX_COMPILER_ID MATCHES "Clang")
  message(FATAL_ERROR "The fuzz targets need clang (CC=clang CXX=clang++)")
endif()
if(NOT KESTRUNE_SANITIZE)
  message(FATAL_ERROR "The fuzz targets need the sanitizers (-DKESTRUNE_SANITIZE=ON)")
endif()

# Every target's binary lands in one folder, and fuzz_targets.txt lists each
# target with its committed seed folder, regression folder and dictionary,
# for the scripts.
set(KESTRUNE_FUZZ_BIN_DIR ${CMAKE_BINARY_DIR}/fuzz-bin)
add_custom_target(kestrune_fuzz_targets)
set_property(GLOBAL PROPERTY KESTRUNE_FUZZ_MANIFEST "")

# Adds a libFuzzer target.
#   kestrune_fuzz_target(NAME SOURCES src... [LIBRARIES lib...] [INCLUDES dir...]
#                        [CORPUS dir] [REGRESSIONS dir] [DICT file])
# It links LIBRARIES only. CORPUS (committed seeds), REGRESSIONS (committed
# reproducers) and DICT default to corpus/NAME, regressions/NAME and
# dict/NAME.dict in the calling folder.
function(kestrune_fuzz_target name)
  cmake_parse_arguments(F "" "CORPUS;REGRESSIONS;DICT" "SOURCES;LIBRARIES;INCLUDES" ${ARGN})
  if(NOT F_CORPUS)
    set(F_CORPUS ${CMAKE_CURRENT_SOURCE_DIR}/corpus/${name})
  endif()
  if(NOT F_REGRESSIONS)
    set(F_REGRESSIONS ${CMAKE_CURRENT_SOURCE_DIR}/regressions/${name})
  endif()
  if(NOT F_DICT)
    set(F_DICT ${CMAKE_CURRENT_SOURCE_DIR}/dict/${name}.dict)
  endif()
  add_executable(${name} ${F_SOURCES})
  target_compile_options(${name} PRIVATE -fsanitize=fuzzer)
  target_link_options(${name} PRIVATE -fsanitize=fuzzer)
  target_include_directories(${name} PRIVATE ${F_INCLUDES})
  target_link_libraries(${name} PRIVATE ${F_LIBRARIES})
  set_target_properties(${name} PROPERTIES RUNTIME_OUTPUT_DIRECTORY ${KESTRUNE_FUZZ_BIN_DIR})
  add_dependencies(kestrune_fuzz_targets ${name})
  set_property(GLOBAL APPEND_STRING PROPERTY KESTRUNE_FUZZ_MANIFEST
    "${name}\t${F_CORPUS}\t${F_REGRESSIONS}\t${F_DICT}\n")
endfunction()

# Writes fuzz_targets.txt; called once, after every target is declared.
function(kestrune_write_fuzz_manifest)
  get_property(manifest GLOBAL PROPERTY KESTRUNE_FUZZ_MANIFEST)
  file(WRITE ${CMAKE_BINARY_DIR}/fuzz_targets.txt "${manifest}")
endfunction()
