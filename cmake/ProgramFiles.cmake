# The program's own files, which App.Path finds: beside the executable in the build tree, in
# <prefix>/share/velvetden once installed. Pairs of the name the program uses and the source.
set(VELVETDEN_PROGRAM_FILES
  paypal.html resources/paypal.html
  splash.jpg resources/splash.jpg
  about.jpg resources/about.jpg
  velvetden.png resources/icons/velvetden-64.png)

# A target that copies the program's own files into a folder at build time, so that files added
# or changed later are picked up.
function(velvet_place_program_files target folder)
  set(placed "")
  set(pairs ${VELVETDEN_PROGRAM_FILES})
  while(pairs)
    list(POP_FRONT pairs name source)
    add_custom_command(OUTPUT ${folder}/${name}
      COMMAND ${CMAKE_COMMAND} -E copy_if_different ${PROJECT_SOURCE_DIR}/${source}
              ${folder}/${name}
      DEPENDS ${PROJECT_SOURCE_DIR}/${source}
      COMMENT "Placing ${name} in ${folder}")
    list(APPEND placed ${folder}/${name})
  endwhile()
  add_custom_target(${target} DEPENDS ${placed})
endfunction()

# Installs the program's own files into <prefix>/share/velvetden.
function(velvet_install_program_files)
  set(pairs ${VELVETDEN_PROGRAM_FILES})
  while(pairs)
    list(POP_FRONT pairs name source)
    install(FILES ${PROJECT_SOURCE_DIR}/${source} DESTINATION ${CMAKE_INSTALL_DATADIR}/velvetden
            RENAME ${name})
  endwhile()
endfunction()
