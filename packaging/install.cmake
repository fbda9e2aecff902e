# The libraries, their headers, the CMake package (find_package(Korel32)
# gives Korel32::Korel32 and Korel32::platform) and the pkg-config file;
# then CPack's Debian package of everything installed.
include(GNUInstallDirs)
include(CMakePackageConfigHelpers)

install(TARGETS Korel32 kr32platform EXPORT Korel32Targets
        LIBRARY DESTINATION ${CMAKE_INSTALL_LIBDIR}
        PUBLIC_HEADER DESTINATION ${CMAKE_INSTALL_INCLUDEDIR}/korel32)
set(KR32_CMAKE_DIR ${CMAKE_INSTALL_LIBDIR}/cmake/Korel32)
install(EXPORT Korel32Targets NAMESPACE Korel32:: DESTINATION ${KR32_CMAKE_DIR})
configure_package_config_file(${CMAKE_CURRENT_LIST_DIR}/Korel32Config.cmake.in
                              ${CMAKE_BINARY_DIR}/packaging/Korel32Config.cmake INSTALL_DESTINATION ${KR32_CMAKE_DIR})
write_basic_package_version_file(${CMAKE_BINARY_DIR}/packaging/Korel32ConfigVersion.cmake
                                 COMPATIBILITY SameMajorVersion)
install(FILES ${CMAKE_BINARY_DIR}/packaging/Korel32Config.cmake ${CMAKE_BINARY_DIR}/packaging/Korel32ConfigVersion.cmake
        DESTINATION ${KR32_CMAKE_DIR})
# The prefix as seen from the .pc file's own folder, so that the package
# works wherever it is installed.
file(RELATIVE_PATH KR32_PC_TO_PREFIX "/${CMAKE_INSTALL_LIBDIR}/pkgconfig" "/")
configure_file(${CMAKE_CURRENT_LIST_DIR}/korel32.pc.in ${CMAKE_BINARY_DIR}/packaging/korel32.pc @ONLY)
install(FILES ${CMAKE_BINARY_DIR}/packaging/korel32.pc DESTINATION ${CMAKE_INSTALL_LIBDIR}/pkgconfig)

# cpack -G DEB in the build folder: korel32_<version>_<arch>.deb, with the
# libraries it needs found by dpkg-shlibdeps.
set(CPACK_PACKAGE_NAME korel32)
set(CPACK_PACKAGE_VENDOR "Korel32")
set(CPACK_PACKAGE_CONTACT "Korel32 <korel32@example.org>")
set(CPACK_PACKAGE_DESCRIPTION_SUMMARY "Raster image effects on drawing surfaces, a demo and a command line")
set(CPACK_PACKAGE_DESCRIPTION "Korel32 is a C++ library of 54 raster image effects working on drawing surfaces,
exact to the last pixel. The package holds the library with its headers, CMake and
pkg-config files, kr32 (the effects on picture files from the shell) and kr32demo
(a desktop program to try every effect on a picture).")
set(CPACK_PACKAGE_VERSION ${PROJECT_VERSION})
set(CPACK_DEBIAN_PACKAGE_SECTION graphics)
set(CPACK_DEBIAN_PACKAGE_SHLIBDEPS ON)
# Qt loads its TIFF, WebP and GIF codecs as plugins: no library links them.
set(CPACK_DEBIAN_PACKAGE_DEPENDS "qt6-image-formats-plugins")
set(CPACK_DEBIAN_PACKAGE_RECOMMENDS "fonts-dejavu-core, fonts-comic-neue")
set(CPACK_DEBIAN_FILE_NAME DEB-DEFAULT)
set(CPACK_PACKAGING_INSTALL_PREFIX /usr)
include(CPack)
