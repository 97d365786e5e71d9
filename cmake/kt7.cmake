# kt7_add_folder_library(name [PUBLIC_LIBS ...])
# The static library of one folder of the layout: every .cpp file in it.
function(kt7_add_folder_library name)
  cmake_parse_arguments(ARG "" "" "PUBLIC_LIBS" ${ARGN})
  file(GLOB sources CONFIGURE_DEPENDS ${CMAKE_CURRENT_SOURCE_DIR}/*.cpp)
  file(GLOB headers CONFIGURE_DEPENDS ${CMAKE_CURRENT_SOURCE_DIR}/*.h)
  add_library(${name} STATIC ${sources} ${headers})
  target_link_libraries(${name} PUBLIC ${ARG_PUBLIC_LIBS})
endfunction()
