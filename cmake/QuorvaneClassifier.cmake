# quorvane_add_classifier: a classifier header made from a printout at build
# time, as an INTERFACE library to link to.
#
#   quorvane_add_classifier(<target> PRINTOUT <file> [NAME <prefix>] [OUTPUT_DIRECTORY <dir>])
#
# Makes the header <prefix>.h in <dir> with Quorvane::quorvane-classifier
# (every name in it begins with <prefix>_), and the INTERFACE library
# <target>, whose include directory is <dir>: a target that links to it can
# #include "<prefix>.h", and is built after the header. The header is made
# again whenever the printout or the program changes.
#
#   PRINTOUT          the printout; relative to the current source directory.
#                     It may be the output of a custom command of the same
#                     directory.
#   NAME              the prefix, a C identifier; <target> by default.
#   OUTPUT_DIRECTORY  where the header goes; relative to the current binary
#                     directory; quorvane_classifiers/<target> there by
#                     default.
#
# Quorvane::quorvane-classifier is the installed program after
# find_package(Quorvane), or the one built along after add_subdirectory or
# FetchContent_MakeAvailable of Quorvane's sources.
include_guard(GLOBAL)

function(quorvane_add_classifier target)
  cmake_parse_arguments(PARSE_ARGV 1 arg "" "PRINTOUT;NAME;OUTPUT_DIRECTORY" "")
  if(arg_UNPARSED_ARGUMENTS)
    message(FATAL_ERROR "quorvane_add_classifier(${target}): unexpected arguments: ${arg_UNPARSED_ARGUMENTS}")
  endif()
  if(NOT arg_PRINTOUT)
    message(FATAL_ERROR "quorvane_add_classifier(${target}): PRINTOUT <file> is missing")
  endif()
  if(NOT TARGET Quorvane::quorvane-classifier)
    message(FATAL_ERROR "quorvane_add_classifier(${target}): there is no target Quorvane::quorvane-classifier: "
                        "call find_package(Quorvane) first, or add Quorvane's sources with add_subdirectory")
  endif()
  set(name ${target})
  if(DEFINED arg_NAME)
    set(name ${arg_NAME})
  endif()
  # The program would refuse such a prefix only at build time.
  if(NOT name MATCHES "^[A-Za-z_][A-Za-z0-9_]*$")
    message(FATAL_ERROR "quorvane_add_classifier(${target}): the prefix '${name}' is no C identifier: "
                        "give one with NAME")
  endif()
  set(directory ${CMAKE_CURRENT_BINARY_DIR}/quorvane_classifiers/${target})
  if(arg_OUTPUT_DIRECTORY)
    get_filename_component(directory "${arg_OUTPUT_DIRECTORY}" ABSOLUTE BASE_DIR "${CMAKE_CURRENT_BINARY_DIR}")
  endif()
  get_filename_component(printout "${arg_PRINTOUT}" ABSOLUTE BASE_DIR "${CMAKE_CURRENT_SOURCE_DIR}")
  # The header's first comment names the printout as the program was given
  # it: relative to the source directory, so that the header does not change
  # with where the sources lie.
  file(RELATIVE_PATH printout_argument "${CMAKE_CURRENT_SOURCE_DIR}" "${printout}")
  set(header ${directory}/${name}.h)

  # The include directory must exist when a consumer is configured.
  file(MAKE_DIRECTORY ${directory})
  # The program's target orders the build after a program built along; its
  # file makes the header again when the program is rebuilt or installed
  # anew.
  add_custom_command(OUTPUT ${header}
    COMMAND ${CMAKE_COMMAND} -E make_directory ${directory}
    COMMAND Quorvane::quorvane-classifier --name ${name} -o ${header} ${printout_argument}
    DEPENDS ${printout} Quorvane::quorvane-classifier $<TARGET_FILE:Quorvane::quorvane-classifier>
    WORKING_DIRECTORY ${CMAKE_CURRENT_SOURCE_DIR}
    COMMENT "Making the classifier header ${name}.h from ${arg_PRINTOUT}"
    VERBATIM)
  add_custom_target(${target}_header DEPENDS ${header})

  add_library(${target} INTERFACE)
  target_include_directories(${target} INTERFACE ${directory})
  # An interface library builds nothing itself: what depends on it is built
  # after the header.
  add_dependencies(${target} ${target}_header)
  # The header calls functions of math.h; where they are a library of their
  # own, link it.
  if(UNIX)
    target_link_libraries(${target} INTERFACE m)
  endif()
endfunction()
