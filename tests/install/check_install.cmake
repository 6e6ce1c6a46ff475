# Installs the build into a folder of its own and checks what lands where: the executable in
# bin, the program's own files in share/velvetden, the menu entry, the icon at every size and
# the software centre's description, each naming the others rightly.
#   cmake -DBUILD_DIR=... -DWORK_DIR=... -DVERSION=... -P check_install.cmake

set(failures "")
macro(fail text)
  string(APPEND failures "\n  ${text}")
endmacro()

file(REMOVE_RECURSE ${WORK_DIR})
set(prefix ${WORK_DIR}/usr)
execute_process(COMMAND ${CMAKE_COMMAND} --install ${BUILD_DIR} --prefix ${prefix}
                RESULT_VARIABLE status OUTPUT_VARIABLE out ERROR_VARIABLE err)
if(NOT status EQUAL 0)
  message(FATAL_ERROR "cmake --install failed:\n${out}${err}")
endif()

# Exactly these files, nothing else (no libraries, no test programs, no demo site).
set(expected
  bin/velvetden
  share/applications/velvetden.desktop
  share/icons/hicolor/128x128/apps/velvetden.png
  share/icons/hicolor/16x16/apps/velvetden.png
  share/icons/hicolor/256x256/apps/velvetden.png
  share/icons/hicolor/32x32/apps/velvetden.png
  share/icons/hicolor/48x48/apps/velvetden.png
  share/icons/hicolor/64x64/apps/velvetden.png
  share/icons/hicolor/scalable/apps/velvetden.svg
  share/metainfo/example.velvetden.client.metainfo.xml
  share/velvetden/about.jpg
  share/velvetden/paypal.html
  share/velvetden/splash.jpg
  share/velvetden/velvetden.png)
file(GLOB_RECURSE installed RELATIVE ${prefix} ${prefix}/*)
list(SORT installed)
if(NOT installed STREQUAL expected)
  string(REPLACE ";" "\n    " got "${installed}")
  fail("installed files:\n    ${got}")
endif()

# The menu entry: its program, icon and window class.
file(STRINGS ${prefix}/share/applications/velvetden.desktop entry)
set(exec "")
set(icon "")
set(wm_class "")
foreach(line IN LISTS entry)
  if(line MATCHES "^Exec=([^ ]+)")
    set(exec "${CMAKE_MATCH_1}")
  elseif(line MATCHES "^Icon=(.*)$")
    set(icon "${CMAKE_MATCH_1}")
  elseif(line MATCHES "^StartupWMClass=(.*)$")
    set(wm_class "${CMAKE_MATCH_1}")
  endif()
endforeach()
if(NOT EXISTS ${prefix}/bin/${exec} OR IS_DIRECTORY ${prefix}/bin/${exec})
  fail("Exec names \"${exec}\", which is not installed in bin")
endif()
foreach(size 16x16 32x32 48x48 64x64 128x128 256x256)
  if(NOT EXISTS ${prefix}/share/icons/hicolor/${size}/apps/${icon}.png)
    fail("Icon \"${icon}\" has no ${size} picture in the hicolor theme")
  endif()
endforeach()
if(NOT EXISTS ${prefix}/share/icons/hicolor/scalable/apps/${icon}.svg)
  fail("Icon \"${icon}\" has no scalable picture in the hicolor theme")
endif()
# GTK's window class is the program's name with its first letter in upper case.
string(SUBSTRING "${exec}" 0 1 first)
string(SUBSTRING "${exec}" 1 -1 others)
string(TOUPPER "${first}" first)
if(NOT wm_class STREQUAL "${first}${others}")
  fail("StartupWMClass is \"${wm_class}\"; the windows' class is \"${first}${others}\"")
endif()

# The software centre's description: the entry it launches, the program it provides, and this
# version among its releases.
file(READ ${prefix}/share/metainfo/example.velvetden.client.metainfo.xml metainfo)
set(checks
  "<launchable type=\"desktop-id\">velvetden.desktop</launchable>" "does not launch velvetden.desktop"
  "<binary>${exec}</binary>" "does not provide the program ${exec}"
  "<release version=\"${VERSION}\"" "has no release ${VERSION}"
  "<screenshot type=\"default\">" "has no default screenshot")
while(checks)
  list(POP_FRONT checks pattern missing)
  if(NOT metainfo MATCHES "${pattern}")
    fail("the metainfo ${missing}")
  endif()
endwhile()

# The installed program runs from there.
execute_process(COMMAND ${prefix}/bin/${exec} --version
                RESULT_VARIABLE status OUTPUT_VARIABLE out ERROR_VARIABLE err)
if(NOT status EQUAL 0 OR NOT out MATCHES "^velvetden ${VERSION}\n")
  fail("the installed program's --version: ${status}\n${out}${err}")
endif()

file(REMOVE_RECURSE ${WORK_DIR})
if(failures)
  message(FATAL_ERROR "install layout:${failures}")
endif()
