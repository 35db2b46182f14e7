# The Debian package, built by scripts/package with `cpack -G DEB` from a
# release build. It holds what `cmake --install` installs.
set(CPACK_GENERATOR DEB)
set(CPACK_PACKAGE_CONTACT "${ROTATION_MAINTAINER}")
set(CPACK_PACKAGE_VENDOR "${ROTATION_DEVELOPER}")
# The long description as the package manager shows it, lines within 80
# characters.
set(CPACK_PACKAGE_DESCRIPTION
"rotation writes two lines of Czech text into a picture of 500 x 500 pixels,
then scans the picture row by row and plots every pixel that is not white
again, rotated about the world origin by the angle you enter, in dark red, in
the same picture, which is repainted after every row: you see the rotated copy
being built, with its holes and its copies of copies. It is made for people
who learn and teach computer graphics.

rotation-render runs the same drawing without windows and writes the pictures
to image files.")
set(CPACK_DEBIAN_FILE_NAME DEB-DEFAULT)
set(CPACK_DEBIAN_PACKAGE_SECTION education)
set(CPACK_DEBIAN_PACKAGE_PRIORITY optional)
# The libraries come from the binaries (dpkg-shlibdeps). The text asks for
# "Times New Roman", which fontconfig maps to Liberation Serif, the font with
# the same metrics; without it the picture would be drawn in another face.
# The pictures are drawn with its version 2.1.5: Debian 12 has it as
# fonts-liberation2 (its fonts-liberation is 1.07); from Debian 13 on,
# fonts-liberation is that version and fonts-liberation2 only a transitional
# package, which a later Debian may drop.
set(CPACK_DEBIAN_PACKAGE_SHLIBDEPS ON)
set(CPACK_DEBIAN_PACKAGE_DEPENDS "fonts-liberation (>= 1:2.1.5) | fonts-liberation2")
set(CPACK_ROTATION_STRIP "${CMAKE_STRIP}")
set(CPACK_PRE_BUILD_SCRIPTS ${CMAKE_CURRENT_LIST_DIR}/package-strip.cmake)
set(CPACK_INSTALL_DEFAULT_DIRECTORY_PERMISSIONS
    OWNER_READ OWNER_WRITE OWNER_EXECUTE GROUP_READ GROUP_EXECUTE WORLD_READ WORLD_EXECUTE)
include(CPack)
