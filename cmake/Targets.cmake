# Helpers shared by the folders' CMakeLists.

# The runtime is copied into every package: user-interface code is built for size (-Oz: 2 KB
# smaller than -Os, and the CRC-32C check measured as fast), decoders for speed (call
# ts_speed_sources on those files).
function(ts_size_optimized target)
  if(NOT TARGET ${target})
    return()
  endif()
  target_compile_options(${target} PRIVATE $<$<CONFIG:Release>:-Oz>)
endfunction()

function(ts_speed_sources)
  # Source properties are seen by targets of the calling folder only, which is where the
  # library of these files is made.
  set_source_files_properties(${ARGN} PROPERTIES COMPILE_OPTIONS "-O2")
endfunction()

# Every portable-core library registers itself here so tests can link "all of the core".
add_library(ts_core INTERFACE)
function(ts_add_core_library name)
  add_library(${name} STATIC ${ARGN})
  target_link_libraries(ts_core INTERFACE ${name})
endfunction()

# A folder's library from its sources: every *.cpp of the folder (and of its sub-folders
# listed in ARGN); files named *Win32.cpp build only for Windows.
function(ts_folder_library name)
  set(patterns ${CMAKE_CURRENT_SOURCE_DIR}/*.cpp)
  foreach(sub ${ARGN})
    list(APPEND patterns ${CMAKE_CURRENT_SOURCE_DIR}/${sub}/*.cpp)
  endforeach()
  file(GLOB sources CONFIGURE_DEPENDS ${patterns})
  if(NOT WIN32)
    list(FILTER sources EXCLUDE REGEX "Win32\\.cpp$")
  endif()
  if(sources)
    ts_add_core_library(${name} ${sources})
    target_link_libraries(${name} PUBLIC ts_platform)
  endif()
endfunction()
