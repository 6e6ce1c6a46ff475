# The Debian package of the installed program (cpack -G DEB in a build folder). Its dependencies
# are the shared libraries the executable links, as dpkg-shlibdeps finds them, and what the
# program needs at run time without linking it: the web engine's sandbox and its bus proxy, and
# the fonts that stand in for the layouts' fonts.
set(CPACK_GENERATOR DEB)
set(CPACK_PACKAGE_NAME velvetden)
set(CPACK_PACKAGE_VENDOR "VelvetDen")
set(CPACK_PACKAGE_VERSION ${PROJECT_VERSION})
set(CPACK_PACKAGE_CONTACT "VelvetDen developers <developers@velvetden.example>")
set(CPACK_PACKAGE_DESCRIPTION_SUMMARY "Chat client of the VelvetDen community")
string(CONCAT CPACK_PACKAGE_DESCRIPTION
       "A fixed-size chat window that shows the community's chat pages, with a room picker, a "
       "popup menu of the site's sections and a side panel of contacts and commands. The chat "
       "site is ${VELVETDEN_SITE_BASE}.")
set(CPACK_PACKAGING_INSTALL_PREFIX /usr)
set(CPACK_STRIP_FILES ON)
set(CPACK_DEBIAN_FILE_NAME DEB-DEFAULT)
set(CPACK_DEBIAN_PACKAGE_SECTION net)
set(CPACK_DEBIAN_PACKAGE_PRIORITY optional)
set(CPACK_DEBIAN_PACKAGE_HOMEPAGE "https://velvetden.example/")
set(CPACK_DEBIAN_PACKAGE_SHLIBDEPS ON)
set(CPACK_DEBIAN_PACKAGE_DEPENDS "bubblewrap, xdg-dbus-proxy, fonts-dejavu-core, fonts-liberation2")
# Spelling in the chat pages' text fields: English is the fallback; the user's own language's
# dictionary, when it is installed, is used as well.
set(CPACK_DEBIAN_PACKAGE_RECOMMENDS "hunspell-en-us | hunspell-dictionary")
include(CPack)
