# kt7_add_library(name SOURCES ... [PUBLIC_LIBS ...])
# A static library of one folder of the layout.
function(kt7_add_library name)
  cmake_parse_arguments(ARG "" "" "SOURCES;PUBLIC_LIBS" ${ARGN})
  add_library(${name} STATIC ${ARG_SOURCES})
  target_link_libraries(${name} PUBLIC ${ARG_PUBLIC_LIBS})
endfunction()
