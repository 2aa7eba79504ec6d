# Release packaging builds only what is installed: the core library, the programs
# named kestrune-recovery* (not the automation build) and what they depend on.
# Every other target (tests, test helpers, benchmarks) leaves the default build.
function(kestrune_release_only dir)
  get_property(targets DIRECTORY ${dir} PROPERTY BUILDSYSTEM_TARGETS)
  foreach(t IN LISTS targets)
    get_target_property(type ${t} TYPE)
    if(t STREQUAL "kestrune_core" OR type STREQUAL "UTILITY" OR type STREQUAL "INTERFACE_LIBRARY")
      continue()
    endif()
    if(type STREQUAL "EXECUTABLE" AND t MATCHES "^kestrune-recovery(-.+)?$"
       AND NOT t STREQUAL "kestrune-recovery-automation")
      continue()
    endif()
    set_target_properties(${t} PROPERTIES EXCLUDE_FROM_ALL ON)
  endforeach()
  get_property(subdirs DIRECTORY ${dir} PROPERTY SUBDIRECTORIES)
  foreach(sub IN LISTS subdirs)
    kestrune_release_only(${sub})
  endforeach()
endfunction()
kestrune_release_only(${PROJECT_SOURCE_DIR})
