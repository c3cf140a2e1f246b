# What the Debian package carries beside the programs and their pages: a
# changelog made from CHANGELOG.md and a copyright file made from LICENSE.

# Writes text to path only when it differs from what is there, so that the
# files made from it are not remade at every configure.
function(quorvane_write_if_changed path text)
  file(WRITE ${path}.new "${text}")
  configure_file(${path}.new ${path} COPYONLY)
  file(REMOVE ${path}.new)
endfunction()

# Sets out_var to the RFC 2822 date of midnight UTC on year-month-day, the form
# a Debian changelog wants ("Tue, 22 Dec 2026 00:00:00 +0000").
function(quorvane_rfc2822_date year month day out_var)
  # Sakamoto's method for the day of the week, 0 being Sunday.
  set(offsets 0 3 2 5 0 3 5 1 4 6 2 4)
  math(EXPR m "${month} - 1")
  math(EXPR d "${day} + 0")
  list(GET offsets ${m} offset)
  set(y ${year})
  if(month LESS 3)
    math(EXPR y "${year} - 1")
  endif()
  math(EXPR weekday "(${y} + ${y} / 4 - ${y} / 100 + ${y} / 400 + ${offset} + ${d}) % 7")
  set(weekdays Sun Mon Tue Wed Thu Fri Sat)
  set(months Jan Feb Mar Apr May Jun Jul Aug Sep Oct Nov Dec)
  list(GET weekdays ${weekday} weekday_name)
  list(GET months ${m} month_name)
  if(d LESS 10)
    set(d "0${d}")
  endif()
  set(${out_var} "${weekday_name}, ${d} ${month_name} ${year} 00:00:00 +0000" PARENT_SCOPE)
endfunction()

# Writes the Debian changelog of the package to output: one entry for each
# release of CHANGELOG.md ("## 1.0.0 (2026-12-22)" and its "- " bullets),
# newest first; "Unreleased" and the text before the first release are left
# out. Stops the configure unless the newest release is PROJECT_VERSION, so
# that the version is set in one place and a release cannot go out without
# its entry.
function(quorvane_debian_changelog markdown maintainer output)
  file(READ ${markdown} text)
  # One list element a line; semicolons and brackets would split or join
  # elements, so they travel as markers.
  string(REPLACE ";" "<semicolon>" text "${text}")
  string(REPLACE "[" "<open>" text "${text}")
  string(REPLACE "]" "<close>" text "${text}")
  string(REPLACE "\n" ";" lines "${text}")
  set(result "")
  set(newest "")
  set(in_release FALSE)
  set(trailer "")
  foreach(line IN LISTS lines)
    if(line MATCHES "^## ")
      string(APPEND result "${trailer}")
      set(trailer "")
      set(in_release FALSE)
      if(line MATCHES "^## ([0-9][^ ]*) \\(([0-9][0-9][0-9][0-9])-([0-9][0-9])-([0-9][0-9])\\)$")
        set(version ${CMAKE_MATCH_1})
        quorvane_rfc2822_date(${CMAKE_MATCH_2} ${CMAKE_MATCH_3} ${CMAKE_MATCH_4} date)
        if(newest STREQUAL "")
          set(newest ${version})
        else()
          string(APPEND result "\n")
        endif()
        string(APPEND result "${PROJECT_NAME} (${version}) unstable; urgency=medium\n\n")
        set(trailer "\n -- ${maintainer}  ${date}\n")
        set(in_release TRUE)
      endif()
    elseif(in_release)
      if(line MATCHES "^- (.*)$")
        string(APPEND result "  * ${CMAKE_MATCH_1}\n")
      elseif(line MATCHES "^  (.*)$")
        string(APPEND result "    ${CMAKE_MATCH_1}\n")
      elseif(NOT line STREQUAL "")
        message(FATAL_ERROR "${markdown}: a release holds only \"- \" bullets and their indented lines: ${line}")
      endif()
    endif()
  endforeach()
  string(APPEND result "${trailer}")
  if(NOT newest STREQUAL PROJECT_VERSION)
    message(FATAL_ERROR "${markdown}: the newest release is '${newest}', the project's version ${PROJECT_VERSION}: "
                        "add a section \"## ${PROJECT_VERSION} (YYYY-MM-DD)\"")
  endif()
  string(REPLACE "<semicolon>" ";" result "${result}")
  string(REPLACE "<open>" "[" result "${result}")
  string(REPLACE "<close>" "]" result "${result}")
  quorvane_write_if_changed(${output} "${result}")
  set_property(DIRECTORY ${PROJECT_SOURCE_DIR} APPEND PROPERTY CMAKE_CONFIGURE_DEPENDS ${markdown})
endfunction()

# Writes the machine-readable copyright file of the package to output, from
# the "Copyright (c) ..." line and the permission text of the license file.
function(quorvane_debian_copyright license maintainer output)
  file(READ ${license} text)
  if(NOT text MATCHES "\nCopyright \\(c\\) ([^\n]+)\n\n(.*)$")
    message(FATAL_ERROR "${license}: no \"Copyright (c) ...\" line followed by the license text")
  endif()
  set(QUORVANE_COPYRIGHT ${CMAKE_MATCH_1})
  set(body ${CMAKE_MATCH_2})
  string(REGEX REPLACE "\n+$" "" body "${body}")
  # The format indents the license text by one space and marks empty lines with a dot.
  string(REPLACE "\n\n" "\n.\n" body "${body}")
  string(REPLACE "\n" "\n " body "${body}")
  set(QUORVANE_LICENSE_TEXT " ${body}")
  set(QUORVANE_MAINTAINER "${maintainer}")
  configure_file(${PROJECT_SOURCE_DIR}/packaging/copyright.in ${output} @ONLY)
  set_property(DIRECTORY ${PROJECT_SOURCE_DIR} APPEND PROPERTY CMAKE_CONFIGURE_DEPENDS ${license})
endfunction()
