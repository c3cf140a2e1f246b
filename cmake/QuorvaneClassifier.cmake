# quorvane_add_classifier: a classifier header made from a printout at build
# time, as an INTERFACE library to link to.
#
#   quorvane_add_classifier(<target> PRINTOUT <file> [NAME <prefix>] [OUTPUT_DIRECTORY <dir>]
#                           [CHECK_DATA <data> [CHECK_PREDICTIONS <predictions>]])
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
#   CHECK_DATA        a data set (the learner's data format, or CSV with a
#                     header line), relative to the current source directory:
#                     adds the self-test <prefix>_check.c beside the header,
#                     the program <target>_check (built by the tests, not by
#                     default), and the CTest tests <target>_check_build and
#                     <target>_check, which build it and run it: the test
#                     passes when every row agrees. Tests need
#                     enable_testing() or include(CTest).
#   CHECK_PREDICTIONS the learner's predictions for CHECK_DATA, what the rows
#                     must give; without it, CHECK_DATA's class column.
#
# Quorvane::quorvane-classifier is the installed program after
# find_package(Quorvane), or the one built along after add_subdirectory or
# FetchContent_MakeAvailable of Quorvane's sources.
include_guard(GLOBAL)

function(quorvane_add_classifier target)
  cmake_parse_arguments(PARSE_ARGV 1 arg "" "PRINTOUT;NAME;OUTPUT_DIRECTORY;CHECK_DATA;CHECK_PREDICTIONS" "")
  if(arg_UNPARSED_ARGUMENTS)
    message(FATAL_ERROR "quorvane_add_classifier(${target}): unexpected arguments: ${arg_UNPARSED_ARGUMENTS}")
  endif()
  if(NOT arg_PRINTOUT)
    message(FATAL_ERROR "quorvane_add_classifier(${target}): PRINTOUT <file> is missing")
  endif()
  if(arg_CHECK_PREDICTIONS AND NOT arg_CHECK_DATA)
    message(FATAL_ERROR "quorvane_add_classifier(${target}): CHECK_PREDICTIONS needs CHECK_DATA <data>")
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

  if(arg_CHECK_DATA)
    _quorvane_add_check(${target} ${name} "${directory}" "${printout}" "${printout_argument}"
      "${arg_CHECK_DATA}" "${arg_CHECK_PREDICTIONS}")
  endif()
endfunction()

# The self-test of <target>'s header: the program and the two tests that
# build it and run it.
function(_quorvane_add_check target name directory printout printout_argument data predictions)
  get_filename_component(data "${data}" ABSOLUTE BASE_DIR "${CMAKE_CURRENT_SOURCE_DIR}")
  set(arguments --check "${data}")
  set(inputs "${data}")
  if(predictions)
    get_filename_component(predictions "${predictions}" ABSOLUTE BASE_DIR "${CMAKE_CURRENT_SOURCE_DIR}")
    list(APPEND arguments --predictions "${predictions}")
    list(APPEND inputs "${predictions}")
  endif()
  set(program ${directory}/${name}_check.c)
  add_custom_command(OUTPUT ${program}
    COMMAND Quorvane::quorvane-classifier --name ${name} ${arguments} -o ${program} ${printout_argument}
    DEPENDS ${printout} ${inputs} Quorvane::quorvane-classifier $<TARGET_FILE:Quorvane::quorvane-classifier>
    WORKING_DIRECTORY ${CMAKE_CURRENT_SOURCE_DIR}
    COMMENT "Making the self-test ${name}_check.c of ${name}.h"
    VERBATIM)
  # Built by its test only: a self-test of many rows takes a while to
  # compile, and a normal build needs none.
  add_executable(${target}_check EXCLUDE_FROM_ALL ${program})
  set_source_files_properties(${program} PROPERTIES LANGUAGE C)
  target_link_libraries(${target}_check PRIVATE ${target})
  add_test(NAME ${target}_check_build
    COMMAND ${CMAKE_COMMAND} --build ${CMAKE_BINARY_DIR} --target ${target}_check --config $<CONFIG>)
  set_tests_properties(${target}_check_build PROPERTIES FIXTURES_SETUP ${target}_check_program)
  add_test(NAME ${target}_check COMMAND ${target}_check)
  set_tests_properties(${target}_check PROPERTIES FIXTURES_REQUIRED ${target}_check_program)
endfunction()
