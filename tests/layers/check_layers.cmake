# The layer check: the windows, the code modules, the form runtime and the reporting sink may not
# reach the desktop face, the Linux layers, GTK, GLib or WebKit; and the desktop face reaches the
# system (processes, files of /proc, signals, descriptors) only through the Linux layer.
#
#   cmake -DCOMPILE_COMMANDS=<build>/compile_commands.json -DSOURCE_DIR=<top> -P check_layers.cmake
#
# Two ways round: every source of those layers is preprocessed with its own compile command and
# none of the headers it reads may lie in a forbidden place (this catches relative paths and
# headers that pull others in); and, with each layer's include folders, a one-line probe of each
# forbidden header must fail to compile (the build itself keeps them out of reach).
cmake_minimum_required(VERSION 3.25)

if(NOT COMPILE_COMMANDS OR NOT SOURCE_DIR)
  message(FATAL_ERROR "usage: cmake -DCOMPILE_COMMANDS=... -DSOURCE_DIR=... -P check_layers.cmake")
endif()
file(READ "${COMPILE_COMMANDS}" commands)
string(JSON count LENGTH "${commands}")

# The layers under check, as source folders.
set(layers forms modules platform/runtime platform/report)
# Where a header of theirs may never come from: folders of the tree and parts of system paths.
set(forbidden_folders "${SOURCE_DIR}/platform/desktop/" "${SOURCE_DIR}/platform/linux/"
                      "${SOURCE_DIR}/platform/headless/")
set(forbidden_parts "/gtk-3.0/" "/gdk-pixbuf-2.0/" "/glib-2.0/" "/gio-unix-2.0/"
                    "/webkitgtk-" "/libsoup-")
# What a probe tries to include.
set(probes "desktop/desktop_face.h" "linux/spawn.h" "linux/running_copies/registry.h"
           "headless/headless_face.h" "<gtk/gtk.h>" "<glib.h>" "<gio/gio.h>" "<webkit2/webkit2.h>")

set(failures "")
set(checked 0)
# Scratch files beside the compile commands: in the build folder, wherever the check is run from.
get_filename_component(build_dir "${COMPILE_COMMANDS}" DIRECTORY)
set(probe_dir "${build_dir}/layer-probes")
file(MAKE_DIRECTORY "${probe_dir}")

math(EXPR last "${count} - 1")
foreach(i RANGE ${last})
  string(JSON file GET "${commands}" ${i} file)
  string(JSON command GET "${commands}" ${i} command)
  string(JSON directory GET "${commands}" ${i} directory)
  set(layer "")
  foreach(candidate IN LISTS layers)
    if(file MATCHES "^${SOURCE_DIR}/${candidate}/")
      set(layer "${candidate}")
    endif()
  endforeach()
  if(layer STREQUAL "")
    continue()
  endif()

  # The compile command without its output: -M lists every header the source reads.
  separate_arguments(argv UNIX_COMMAND "${command}")
  set(flags "")
  set(skip FALSE)
  foreach(arg IN LISTS argv)
    if(skip)
      set(skip FALSE)
    elseif(arg STREQUAL "-o" OR arg STREQUAL "-MT" OR arg STREQUAL "-MF")
      set(skip TRUE)
    elseif(NOT arg STREQUAL "-c" AND NOT arg STREQUAL "-MD" AND NOT arg STREQUAL "${file}")
      list(APPEND flags "${arg}")
    endif()
  endforeach()
  execute_process(COMMAND ${flags} -M -E "${file}" -o /dev/null -MF "${probe_dir}/deps.d"
                  WORKING_DIRECTORY "${directory}" RESULT_VARIABLE status ERROR_VARIABLE errors)
  if(NOT status EQUAL 0)
    list(APPEND failures "${file}: cannot be preprocessed: ${errors}")
    continue()
  endif()
  file(READ "${probe_dir}/deps.d" deps)
  string(REPLACE "\\\n" " " deps "${deps}")
  separate_arguments(deps UNIX_COMMAND "${deps}")
  foreach(dep IN LISTS deps)
    if(NOT IS_ABSOLUTE "${dep}")
      set(dep "${directory}/${dep}")
    endif()
    cmake_path(NORMAL_PATH dep)
    foreach(folder IN LISTS forbidden_folders)
      string(FIND "${dep}" "${folder}" at)
      if(at EQUAL 0)
        list(APPEND failures "${file} reads ${dep}")
      endif()
    endforeach()
    foreach(part IN LISTS forbidden_parts)
      string(FIND "${dep}" "${part}" at)
      if(NOT at EQUAL -1)
        list(APPEND failures "${file} reads ${dep}")
      endif()
    endforeach()
  endforeach()
  math(EXPR checked "${checked} + 1")

  # One probe run per layer, with the include folders of its first source.
  if(NOT probed_${layer})
    set(probed_${layer} TRUE)
    foreach(header IN LISTS probes)
      if(header MATCHES "^<")
        set(line "#include ${header}")
      else()
        set(line "#include \"${header}\"")
      endif()
      file(WRITE "${probe_dir}/probe.cpp" "${line}\nint main() {}\n")
      execute_process(COMMAND ${flags} -fsyntax-only "${probe_dir}/probe.cpp"
                      WORKING_DIRECTORY "${directory}" RESULT_VARIABLE status
                      OUTPUT_QUIET ERROR_QUIET)
      if(status EQUAL 0)
        list(APPEND failures "${layer} can include ${header}")
      endif()
    endforeach()
  endif()
endforeach()

# The desktop face itself: it includes no header of the system's own interfaces and names no
# file of /proc. Toolkit headers may pull those in: only the face's own lines are read.
set(system_headers "unistd\\.h|signal\\.h|dirent\\.h|fcntl\\.h|poll\\.h|pwd\\.h|spawn\\.h|sys/[a-z_]+\\.h")
file(GLOB_RECURSE face_files "${SOURCE_DIR}/platform/desktop/*.cpp" "${SOURCE_DIR}/platform/desktop/*.h")
foreach(file IN LISTS face_files)
  file(STRINGS "${file}" lines REGEX "#include <(${system_headers})>|\"/proc/")
  foreach(line IN LISTS lines)
    list(APPEND failures "${file} reaches the system itself: ${line}")
  endforeach()
endforeach()

foreach(layer IN LISTS layers)
  if(NOT probed_${layer})
    list(APPEND failures "no source of ${layer} in ${COMPILE_COMMANDS}")
  endif()
endforeach()
if(failures)
  list(JOIN failures "\n  " text)
  message(FATAL_ERROR "The layers are crossed:\n  ${text}")
endif()
message(STATUS "${checked} sources of ${layers} read nothing of the desktop, Linux or toolkit layers; "
               "the desktop face reaches the system only through the Linux layer")
