# The libraries, their headers, the CMake package (find_package(Korel32)
# gives Korel32::Korel32 and Korel32::platform) and the pkg-config file;
# then CPack's Debian packages of everything installed, in three parts
# (components): the shared libraries, the development files and the
# programs.
include(GNUInstallDirs)
include(CMakePackageConfigHelpers)

install(TARGETS Korel32 kr32platform EXPORT Korel32Targets
        LIBRARY DESTINATION ${CMAKE_INSTALL_LIBDIR} COMPONENT libraries NAMELINK_COMPONENT development
        PUBLIC_HEADER DESTINATION ${CMAKE_INSTALL_INCLUDEDIR}/korel32 COMPONENT development)
set(KR32_CMAKE_DIR ${CMAKE_INSTALL_LIBDIR}/cmake/Korel32)
install(EXPORT Korel32Targets NAMESPACE Korel32:: DESTINATION ${KR32_CMAKE_DIR} COMPONENT development)
configure_package_config_file(${CMAKE_CURRENT_LIST_DIR}/Korel32Config.cmake.in
                              ${CMAKE_BINARY_DIR}/packaging/Korel32Config.cmake INSTALL_DESTINATION ${KR32_CMAKE_DIR})
write_basic_package_version_file(${CMAKE_BINARY_DIR}/packaging/Korel32ConfigVersion.cmake
                                 COMPATIBILITY SameMajorVersion)
install(FILES ${CMAKE_BINARY_DIR}/packaging/Korel32Config.cmake ${CMAKE_BINARY_DIR}/packaging/Korel32ConfigVersion.cmake
        DESTINATION ${KR32_CMAKE_DIR} COMPONENT development)
# The prefix as seen from the .pc file's own folder, so that the package
# works wherever it is installed.
file(RELATIVE_PATH KR32_PC_TO_PREFIX "/${CMAKE_INSTALL_LIBDIR}/pkgconfig" "/")
configure_file(${CMAKE_CURRENT_LIST_DIR}/korel32.pc.in ${CMAKE_BINARY_DIR}/packaging/korel32.pc @ONLY)
install(FILES ${CMAKE_BINARY_DIR}/packaging/korel32.pc DESTINATION ${CMAKE_INSTALL_LIBDIR}/pkgconfig
        COMPONENT development)

# Each package's copyright file and changelog (compressed, as Debian keeps them).
set(KR32_PACKAGES libraries libkorel32-1 development libkorel32-dev programs korel32)
if(KR32_PYTHON)
  list(APPEND KR32_PACKAGES python python3-korel32)
endif()
add_custom_command(OUTPUT ${CMAKE_BINARY_DIR}/packaging/changelog.gz
  COMMAND sh -c "gzip -9nc \"$1\" > \"$2\"" sh ${CMAKE_CURRENT_LIST_DIR}/changelog
          ${CMAKE_BINARY_DIR}/packaging/changelog.gz
  DEPENDS ${CMAKE_CURRENT_LIST_DIR}/changelog
  VERBATIM)
add_custom_target(kr32_changelog ALL DEPENDS ${CMAKE_BINARY_DIR}/packaging/changelog.gz)
while(KR32_PACKAGES)
  list(POP_FRONT KR32_PACKAGES component package)
  install(FILES ${CMAKE_CURRENT_LIST_DIR}/copyright ${CMAKE_BINARY_DIR}/packaging/changelog.gz
          DESTINATION ${CMAKE_INSTALL_DATADIR}/doc/${package} COMPONENT ${component})
endwhile()

# The demo's icon at the usual sizes, drawn at build time.
if(TARGET kr32demo)
  add_executable(kr32_icon ${CMAKE_CURRENT_LIST_DIR}/make_icon.cpp)
  target_link_libraries(kr32_icon PRIVATE Qt6::Gui)
  set(KR32_ICONS)
  foreach(size 16 22 24 32 48 64 128 256)
    set(icon ${CMAKE_BINARY_DIR}/share/icons/hicolor/${size}x${size}/apps/kr32demo.png)
    add_custom_command(OUTPUT ${icon}
      COMMAND ${CMAKE_COMMAND} -E make_directory ${CMAKE_BINARY_DIR}/share/icons/hicolor/${size}x${size}/apps
      COMMAND ${CMAKE_COMMAND} -E env QT_QPA_PLATFORM=offscreen $<TARGET_FILE:kr32_icon> ${size} ${icon}
      DEPENDS kr32_icon
      VERBATIM)
    list(APPEND KR32_ICONS ${icon})
    install(FILES ${icon} DESTINATION ${CMAKE_INSTALL_DATADIR}/icons/hicolor/${size}x${size}/apps COMPONENT programs)
  endforeach()
  add_custom_target(kr32demo_icons ALL DEPENDS ${KR32_ICONS})
endif()

# cpack -G DEB in the build folder: three packages (four with the Python
# package), stripped, their library dependencies found by dpkg-shlibdeps:
#   libkorel32-1     the shared libraries, with shlibs and the ldconfig trigger
#   libkorel32-dev   headers, the unversioned links, CMake and pkg-config files
#   korel32          kr32 and kr32demo, their pages, completion, pictures, icons
#   python3-korel32  the korel32 package for Debian's python3
set(CPACK_PACKAGE_NAME korel32)
set(CPACK_PACKAGE_VENDOR "Korel32")
set(CPACK_PACKAGE_CONTACT "Korel32 <korel32@example.org>")
set(CPACK_PACKAGE_VERSION ${PROJECT_VERSION})
set(CPACK_PACKAGING_INSTALL_PREFIX /usr)
set(CPACK_STRIP_FILES ON)
set(CPACK_DEB_COMPONENT_INSTALL ON)
set(CPACK_COMPONENTS_ALL libraries development programs)
if(KR32_PYTHON)
  list(APPEND CPACK_COMPONENTS_ALL python)
endif()
set(CPACK_DEBIAN_ENABLE_COMPONENT_DEPENDS ON)
set(CPACK_DEBIAN_FILE_NAME DEB-DEFAULT)
set(CPACK_DEBIAN_PACKAGE_SHLIBDEPS ON)
# The programs' own libraries are found in the build, and depended on as a
# package (libkorel32-1) rather than through dpkg-shlibdeps.
set(CPACK_DEBIAN_PACKAGE_SHLIBDEPS_PRIVATE_DIRS ${CMAKE_LIBRARY_OUTPUT_DIRECTORY})
set(CPACK_DEBIAN_PACKAGE_GENERATE_SHLIBS ON)
set(CPACK_DEBIAN_PACKAGE_GENERATE_SHLIBS_POLICY ">=")
set(CPACK_DEBIAN_PACKAGE_HOMEPAGE "https://example.org/korel32")

set(CPACK_DEBIAN_LIBRARIES_PACKAGE_NAME libkorel32-1)
set(CPACK_DEBIAN_LIBRARIES_PACKAGE_SECTION libs)
# The linker cache through dpkg's ldconfig trigger; maintainer scripts of
# our own keep CPack from calling ldconfig from them as well.
set(CPACK_DEBIAN_LIBRARIES_PACKAGE_CONTROL_EXTRA ${CMAKE_CURRENT_LIST_DIR}/libraries/triggers
    ${CMAKE_CURRENT_LIST_DIR}/libraries/postinst ${CMAKE_CURRENT_LIST_DIR}/libraries/postrm)
set(CPACK_COMPONENT_LIBRARIES_DESCRIPTION "raster image effects on drawing surfaces (shared libraries)
Korel32 is a library of 54 raster image effects working on drawing
surfaces, exact to the last pixel: grey levels, colour mappings,
neighbourhood filters, geometry, fills, transitions and window shapes.
.
This package holds libKorel32 and the platform layer it draws on.")

set(CPACK_DEBIAN_DEVELOPMENT_PACKAGE_NAME libkorel32-dev)
set(CPACK_DEBIAN_DEVELOPMENT_PACKAGE_SECTION libdevel)
set(CPACK_COMPONENT_DEVELOPMENT_DEPENDS libraries)
set(CPACK_COMPONENT_DEVELOPMENT_DESCRIPTION "raster image effects on drawing surfaces (development files)
Korel32 is a library of 54 raster image effects working on drawing
surfaces, exact to the last pixel.
.
This package holds the headers, the CMake package (find_package(Korel32))
and the pkg-config file.")

set(CPACK_DEBIAN_PROGRAMS_PACKAGE_NAME korel32)
set(CPACK_DEBIAN_PROGRAMS_PACKAGE_SECTION graphics)
set(CPACK_COMPONENT_PROGRAMS_DEPENDS libraries)
# Qt loads its TIFF, WebP and GIF codecs as plugins: no library links them.
set(CPACK_DEBIAN_PROGRAMS_PACKAGE_DEPENDS "qt6-image-formats-plugins")
set(CPACK_DEBIAN_PROGRAMS_PACKAGE_RECOMMENDS "fonts-dejavu-core, fonts-comic-neue")
set(CPACK_COMPONENT_PROGRAMS_DESCRIPTION "raster image effects on picture files and a desktop demo
Korel32 is a library of 54 raster image effects working on drawing
surfaces, exact to the last pixel.
.
This package holds kr32, the effects on picture files from the shell
(batches, a gallery, standard input and output, every format of Qt's
image plugins), and kr32demo, a desktop program to try every effect
on a picture.")

set(CPACK_DEBIAN_PYTHON_PACKAGE_NAME python3-korel32)
set(CPACK_DEBIAN_PYTHON_PACKAGE_SECTION python)
set(CPACK_COMPONENT_PYTHON_DEPENDS libraries)
set(CPACK_DEBIAN_PYTHON_PACKAGE_DEPENDS "${KR32_PYTHON_DEPENDS}, python3-numpy")
set(CPACK_DEBIAN_PYTHON_PACKAGE_RECOMMENDS "python3-pil")
set(CPACK_DEBIAN_PYTHON_PACKAGE_SUGGESTS "python3-distributed")
# Byte-compiled on installation and cleaned on removal, as dh_python3 does.
set(CPACK_DEBIAN_PYTHON_PACKAGE_CONTROL_EXTRA ${CMAKE_CURRENT_LIST_DIR}/python/postinst
    ${CMAKE_CURRENT_LIST_DIR}/python/prerm)
set(CPACK_COMPONENT_PYTHON_DESCRIPTION "raster image effects on NumPy arrays and Pillow images (Python 3)
Korel32 is a library of raster image effects working on drawing surfaces,
exact to the last pixel.
.
This package holds korel32 for Python 3: the library's 53 effects on
pictures, each a function on NumPy arrays (RGB, RGBA, BGR, BGRA, grey,
16-bit) and Pillow images, with type hints; and batches of picture
files, on one machine or a Dask cluster.")
include(CPack)
