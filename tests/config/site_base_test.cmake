# Configures the real tree (without the desktop face and the tests, which the check does not
# need) with good and bad chat site addresses: a bad one stops the configure step with a message
# that says what is wrong, a good one configures. One build folder for all cases, so that the
# compiler is looked at once.
#   cmake -DSOURCE_DIR=... -DWORK_DIR=... -DGENERATOR=... -P site_base_test.cmake

# value | what the message says ("" for a value that configures)
set(cases
  "http://127.0.0.1:8765|"
  "http://localhost|"
  "https://chat.example|"
  "http://chat.example:8080|"
  "https://chat.example:80|"
  "https://[::1]:8443|"
  "|is empty"
  "https://chat.example/|must not end with a slash"
  "ftp://chat.example|must start with http:// or https://"
  "HTTPS://chat.example|must start with http:// or https://"
  "chat.example|must start with http:// or https://"
  "https://|has no host"
  "https://:8080|has no host"
  "https://Chat.Example|must have its host in lower case (chat.example)"
  "https://chat.example/den|must have no path"
  "https://chat.example?room=1|must have no path, query or fragment"
  "https://chat.example#top|must have no path, query or fragment"
  "https://guest@chat.example|must have no user name"
  "http://chat.example:80|must leave out the default port :80 of http"
  "https://chat.example:443|must leave out the default port :443 of https"
  "https://chat.example:|has a port that is not a number"
  "https://chat.example:0|has a port that is not a number"
  "https://chat.example:08080|has a port that is not a number"
  "https://chat.example:65536|has a port that is not a number"
  "https://chat.example:8o8o|has a port that is not a number"
  "https://chat_den.example|has a host that is not a host name"
  "https://chat..example|has a host that is not a host name"
  "https://-chat.example|has a host that is not a host name"
  "http://chat example|has a host that is not a host name")

set(failures "")
foreach(case IN LISTS cases)
  string(FIND "${case}" "|" bar)
  string(SUBSTRING "${case}" 0 ${bar} value)
  math(EXPR after "${bar} + 1")
  string(SUBSTRING "${case}" ${after} -1 expected)
  execute_process(
    COMMAND ${CMAKE_COMMAND} -S ${SOURCE_DIR} -B ${WORK_DIR} -G ${GENERATOR}
            -DVELVETDEN_SITE_BASE=${value} -DVELVETDEN_DESKTOP=OFF -DVELVETDEN_TESTS=OFF
    RESULT_VARIABLE status OUTPUT_VARIABLE out ERROR_VARIABLE err)
  message(STATUS "exit status ${status}: \"${value}\"")
  # CMake wraps long messages: compare with the lines joined.
  string(REGEX REPLACE "[ \t\r\n]+" " " said "${err}")
  if(expected STREQUAL "")
    if(NOT status EQUAL 0)
      string(APPEND failures "\n  \"${value}\" should configure, but:\n${err}")
    endif()
  elseif(status EQUAL 0)
    string(APPEND failures "\n  \"${value}\" configured; expected: ${expected}")
  else()
    string(FIND "${said}" "VELVETDEN_SITE_BASE \"${value}\" ${expected}" at)
    if(at EQUAL -1)
      string(APPEND failures "\n  \"${value}\": expected \"${expected}\", got:\n${err}")
    endif()
  endif()
endforeach()

if(failures)
  message(FATAL_ERROR "VELVETDEN_SITE_BASE check:${failures}")
endif()
