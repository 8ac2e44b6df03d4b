# make install: the door and its man page, and the kit for other doors: headers, the two
# archives, the CMake package (find_package(DoorKit)) and the pkg-config files.
include(GNUInstallDirs)
include(CMakePackageConfigHelpers)

install(TARGETS vok_door RUNTIME DESTINATION ${CMAKE_INSTALL_BINDIR})
install(FILES app/vok_door.1 DESTINATION ${CMAKE_INSTALL_MANDIR}/man1)

# A door needs only the public headers: door.h, and sim.h for its tests.
install(FILES include/doorkit/door.h include/doorkit/sim.h
        DESTINATION ${CMAKE_INSTALL_INCLUDEDIR}/doorkit)

install(TARGETS doorkit doorkit_sim EXPORT DoorKitTargets ARCHIVE DESTINATION ${CMAKE_INSTALL_LIBDIR})

set(doorkit_cmake_dir ${CMAKE_INSTALL_LIBDIR}/cmake/DoorKit)
install(EXPORT DoorKitTargets NAMESPACE DoorKit:: DESTINATION ${doorkit_cmake_dir})
configure_package_config_file(cmake/DoorKitConfig.cmake.in ${PROJECT_BINARY_DIR}/DoorKitConfig.cmake
                              INSTALL_DESTINATION ${doorkit_cmake_dir})
# Before 1.0 a minor version may change the kit's calls.
write_basic_package_version_file(${PROJECT_BINARY_DIR}/DoorKitConfigVersion.cmake
                                 COMPATIBILITY SameMinorVersion)
install(FILES ${PROJECT_BINARY_DIR}/DoorKitConfig.cmake ${PROJECT_BINARY_DIR}/DoorKitConfigVersion.cmake
        DESTINATION ${doorkit_cmake_dir})

# The .pc files find the prefix from where they lie, so `cmake --install --prefix` and
# DESTDIR need nothing more.
set(doorkit_pc_dir ${CMAKE_INSTALL_LIBDIR}/pkgconfig)
file(RELATIVE_PATH doorkit_pc_prefix /${doorkit_pc_dir} /)
string(REGEX REPLACE "/$" "" doorkit_pc_prefix "${doorkit_pc_prefix}")
# The real platform's libraries go on the door's link line, named here rather than through
# Requires: their Cflags (ncursesw's -D_DEFAULT_SOURCE -D_XOPEN_SOURCE=600) are the kit's own
# business, not the door's.
set(doorkit_pc_libs "")
foreach(module NCURSESW TELNET)
  foreach(dir ${${module}_LIBRARY_DIRS})
    if(NOT dir IN_LIST CMAKE_CXX_IMPLICIT_LINK_DIRECTORIES)
      list(APPEND doorkit_pc_libs "-L${dir}")
    endif()
  endforeach()
  foreach(lib ${${module}_LIBRARIES})
    list(APPEND doorkit_pc_libs "-l${lib}")
  endforeach()
endforeach()
list(REMOVE_DUPLICATES doorkit_pc_libs)
list(JOIN doorkit_pc_libs " " doorkit_pc_libs)
foreach(pc doorkit doorkit-sim)
  configure_file(cmake/${pc}.pc.in ${PROJECT_BINARY_DIR}/${pc}.pc @ONLY)
  install(FILES ${PROJECT_BINARY_DIR}/${pc}.pc DESTINATION ${doorkit_pc_dir})
endforeach()
