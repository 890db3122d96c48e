# Every header compiles on its own: one translation unit per header that
# includes it and nothing else (twice, so a missing include guard shows too).
# A header that uses a type it only declares, or leans on what an earlier
# include of its user brought in, fails here even where the batched build
# hides it. The units' text names the header by its path below an include
# folder, so the compiler cache shares them between clones.

# korvu_check_headers(<target> <include root> <glob root> [<linked targets>...])
function(korvu_check_headers target root glob)
  file(GLOB_RECURSE headers CONFIGURE_DEPENDS ${glob}/*.h)
  if(NOT headers)
    return()
  endif()
  list(SORT headers)
  set(units "")
  foreach(header IN LISTS headers)
    file(RELATIVE_PATH rel ${root} ${header})
    string(REGEX REPLACE "\\.h$" ".cpp" unit_name ${rel})
    set(unit ${CMAKE_BINARY_DIR}/header-check/${target}/${unit_name})
    korvu_write_if_changed(${unit} "#include \"${rel}\"\n#include \"${rel}\"\n")
    list(APPEND units ${unit})
  endforeach()
  add_library(${target} OBJECT ${units})
  target_include_directories(${target} PRIVATE ${root})
  # Only whether it compiles matters: no optimising, no debug information.
  target_compile_options(${target} PRIVATE -O0 -g0)
  foreach(dep IN LISTS ARGN)
    if(TARGET ${dep})
      target_link_libraries(${target} PRIVATE ${dep})
    endif()
  endforeach()
  set_property(GLOBAL APPEND PROPERTY KORVU_HEADER_CHECKS ${target})
endfunction()
