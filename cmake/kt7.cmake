# The folders of the layout, lowest first. A folder takes part in the build
# once it has a CMakeLists.txt; its tests live in tests/<folder>/.
set(KT7_LAYOUT_FOLDERS
  common
  hardware
  datahandling/model
  datahandling/protocol
  datahandling/database
  imageanalysis
  camera
  simulation
  imageprocessingworkflow/framework
  imageprocessingworkflow/commands
  imageprocessingworkflow/calibration
  ktmath
  measurementworkflow
  network
  servicecollection
  scpicom
  context
  gui/shell
  gui/qml
  gui/controls
  gui/viewmodels/measurement
  gui/viewmodels/system
  gui/controller
  updater
)

# kt7_add_layout_folders(ROOT dir)
# add_subdirectory for every layout folder below dir that has a CMakeLists.txt.
# Every target a folder makes includes from the repository root.
function(kt7_add_layout_folders root)
  foreach(folder ${KT7_LAYOUT_FOLDERS})
    if(EXISTS ${root}/${folder}/CMakeLists.txt)
      add_subdirectory(${root}/${folder} ${CMAKE_CURRENT_BINARY_DIR}/${folder})
      kt7_include_source_root(${root}/${folder})
    endif()
  endforeach()
endfunction()

# kt7_include_source_root(dir)
# Sources include each other from the repository root ("common/kt7errorinfo.h").
# The folder libraries carry that include directory themselves; this gives it
# to the other libraries and programs made in dir (not below it), such as
# interface-only libraries, so that no directory-wide setting is needed.
function(kt7_include_source_root dir)
  get_property(targets DIRECTORY ${dir} PROPERTY BUILDSYSTEM_TARGETS)
  foreach(target ${targets})
    get_target_property(type ${target} TYPE)
    if(type MATCHES "^(STATIC_LIBRARY|SHARED_LIBRARY|MODULE_LIBRARY|OBJECT_LIBRARY|EXECUTABLE)$")
      target_include_directories(${target} PUBLIC ${CMAKE_SOURCE_DIR})
    endif()
  endforeach()
endfunction()

# kt7_moc_new_files(target files...)
# Ninja's moc step only reruns for headers it already knows, so a class added
# to a globbed folder would go without its meta-object in an existing build.
# When the target's file list changes, the step's stamp goes and moc runs again.
function(kt7_moc_new_files target)
  set(list_file ${CMAKE_CURRENT_BINARY_DIR}/${target}_files.txt)
  string(REPLACE ";" "\n" content "${ARGN}")
  set(previous "")
  if(EXISTS ${list_file})
    file(READ ${list_file} previous)
  endif()
  if(NOT previous STREQUAL content)
    file(WRITE ${list_file} "${content}")
    file(REMOVE ${CMAKE_CURRENT_BINARY_DIR}/${target}_autogen/timestamp)
  endif()
endfunction()

# kt7_library_type(out_var)
# STATIC or SHARED for a library of the program's folders.
function(kt7_library_type out_var)
  if(KT7_SHARED_LIBRARIES)
    set(${out_var} SHARED PARENT_SCOPE)
  else()
    set(${out_var} STATIC PARENT_SCOPE)
  endif()
endfunction()

# kt7_keep_registered_commands(library)
# Each "*command.cpp" of the folder registers its command from a static
# object that nothing else refers to: every program that links the library is
# told to keep it (an unknown name does no harm). A shared library is kept for
# such a symbol only without --as-needed, which the compiler passes by default.
function(kt7_keep_registered_commands library)
  file(GLOB command_sources CONFIGURE_DEPENDS ${CMAKE_CURRENT_SOURCE_DIR}/*command.cpp)
  foreach(source ${command_sources})
    get_filename_component(name ${source} NAME_WE)
    target_link_options(${library} INTERFACE "LINKER:--undefined=kt7_registered_${name}")
  endforeach()
  if(KT7_SHARED_LIBRARIES)
    target_link_options(${library} INTERFACE "LINKER:--no-as-needed")
  endif()
endfunction()

# kt7_add_folder_library(name [SOURCES ...] [EXCLUDE ...] [PUBLIC_LIBS ...])
# The library of one folder of the layout (static, or shared with
# KT7_SHARED_LIBRARIES; see kt7_library_type): every .cpp and .h file in
# it (header-only interfaces with signals need their meta-object too), or only
# the SOURCES given and their headers, less the EXCLUDE files and theirs. The
# repository root is an include directory of every such library and of
# whatever links it. Benchmarks link every such library.
function(kt7_add_folder_library name)
  cmake_parse_arguments(ARG "" "" "SOURCES;EXCLUDE;PUBLIC_LIBS" ${ARGN})
  if(ARG_SOURCES)
    set(sources ${ARG_SOURCES})
    set(headers "")
    foreach(source ${sources})
      string(REGEX REPLACE "\\.cpp$" ".h" header ${source})
      if(EXISTS ${CMAKE_CURRENT_SOURCE_DIR}/${header})
        list(APPEND headers ${header})
      endif()
    endforeach()
  else()
    file(GLOB sources CONFIGURE_DEPENDS RELATIVE ${CMAKE_CURRENT_SOURCE_DIR} ${CMAKE_CURRENT_SOURCE_DIR}/*.cpp)
    file(GLOB headers CONFIGURE_DEPENDS RELATIVE ${CMAKE_CURRENT_SOURCE_DIR} ${CMAKE_CURRENT_SOURCE_DIR}/*.h)
  endif()
  foreach(excluded ${ARG_EXCLUDE})
    string(REGEX REPLACE "\\.cpp$" ".h" header ${excluded})
    list(REMOVE_ITEM sources ${excluded})
    list(REMOVE_ITEM headers ${header})
  endforeach()
  kt7_library_type(type)
  add_library(${name} ${type} ${sources} ${headers})
  # No export macro is used; without it the objects stay the same in both kinds of build.
  set_target_properties(${name} PROPERTIES DEFINE_SYMBOL "")
  if(KT7_UNITY_BUILD)
    set_target_properties(${name} PROPERTIES UNITY_BUILD ON UNITY_BUILD_BATCH_SIZE 12)
  endif()
  kt7_moc_new_files(${name} ${sources} ${headers})
  target_include_directories(${name} PUBLIC ${CMAKE_SOURCE_DIR})
  target_link_libraries(${name} PUBLIC ${ARG_PUBLIC_LIBS})
  set_property(GLOBAL APPEND PROPERTY KT7_LIBRARIES ${name})
endfunction()
