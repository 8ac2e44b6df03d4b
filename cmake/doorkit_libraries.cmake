# The libraries a door links: DoorKit::doorkit, the kit on the real POSIX platform with the
# screen model, and DoorKit::sim, the kit on the simulated platform for a door's tests.
# Each is one archive of every object of the tree's libraries beneath it: the platform's
# shared part and each platform call each other, and within one archive the linker resolves
# that by itself, so a door's link line needs no order and no repeats.

# Makes the static library `name` from the objects of the tree's libraries that `roots`
# link, directly or not; what they link from outside the tree it links in turn.
function(doorkit_archive name)
  set(pending ${ARGN})
  set(seen "")
  set(objects "")
  set(outside "")
  while(pending)
    list(POP_FRONT pending item)
    if(item IN_LIST seen)
      continue()
    endif()
    list(APPEND seen ${item})
    if(NOT TARGET ${item})
      list(APPEND outside ${item})
      continue()
    endif()
    get_target_property(imported ${item} IMPORTED)
    get_target_property(type ${item} TYPE)
    if(imported)
      list(APPEND outside ${item})
    elseif(type STREQUAL "STATIC_LIBRARY")
      list(APPEND objects $<TARGET_OBJECTS:${item}>)
      get_target_property(links ${item} LINK_LIBRARIES)
      if(links)
        list(APPEND pending ${links})
      endif()
    endif()
  endwhile()

  add_library(${name} STATIC ${objects})
  set_target_properties(${name} PROPERTIES LINKER_LANGUAGE CXX)
  # What the tree links from outside is linked, never compiled with: ncursesw's defines are
  # the kit's, not a door's.
  target_link_libraries(${name} PUBLIC $<BUILD_INTERFACE:door_tree> PRIVATE ${outside})
  target_include_directories(${name} INTERFACE $<INSTALL_INTERFACE:include>)
  target_compile_features(${name} INTERFACE cxx_std_20)
endfunction()

if(TARGET door_posix)
  doorkit_archive(doorkit door_kit door_posix)
  add_library(DoorKit::doorkit ALIAS doorkit)
endif()

doorkit_archive(doorkit_sim door_kit door_sim door_sim_harness)
set_target_properties(doorkit_sim PROPERTIES EXPORT_NAME sim)
add_library(DoorKit::sim ALIAS doorkit_sim)
