# What the tests need on the Windows build, which Debian ships for Linux only: GoogleTest from
# its sources in /usr/src/googletest (libgtest-dev) and libvterm from the Debian source that
# scripts/fetch-sources unpacks into DOORKIT_SOURCES. Neither is the project's own code, so
# neither is built with its warnings.
set(DOORKIT_SOURCES "${PROJECT_BINARY_DIR}/sources" CACHE PATH
    "Where scripts/fetch-sources unpacked the sources the Windows build's tests need")
if(NOT EXISTS "${DOORKIT_SOURCES}/libvterm/src/vterm.c")
  message(FATAL_ERROR "No libvterm source in ${DOORKIT_SOURCES}: run scripts/fetch-sources "
                      "${DOORKIT_SOURCES} libvterm (make windows does)")
endif()

get_directory_property(doorkit_own_options COMPILE_OPTIONS)
set_directory_properties(PROPERTIES COMPILE_OPTIONS "")

set(INSTALL_GTEST OFF CACHE BOOL "" FORCE)
set(BUILD_GMOCK OFF CACHE BOOL "" FORCE)
set(gtest_disable_pthreads OFF CACHE BOOL "" FORCE)
add_subdirectory(/usr/src/googletest ${PROJECT_BINARY_DIR}/googletest EXCLUDE_FROM_ALL)

enable_language(C)
file(GLOB doorkit_vterm_sources ${DOORKIT_SOURCES}/libvterm/src/*.c)
add_library(doorkit_vterm STATIC EXCLUDE_FROM_ALL ${doorkit_vterm_sources})
set_target_properties(doorkit_vterm PROPERTIES C_STANDARD 99 COMPILE_OPTIONS -w)
target_include_directories(doorkit_vterm PUBLIC ${DOORKIT_SOURCES}/libvterm/include)
add_library(PkgConfig::VTERM ALIAS doorkit_vterm)

set_directory_properties(PROPERTIES COMPILE_OPTIONS "${doorkit_own_options}")
