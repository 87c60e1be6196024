# Programs built exactly like Dorvel.exe: its compile options, link options and libraries (the
# resources included), read from its target, so that they stay the same. Included where Dorvel is
# a target; gives dorvel_sources, shell_sources (all but its WinMain), their options, and
#   add_like_dorvel(<name> <sources>...)   a WIN32 program, not part of "all"
get_target_property(dorvel_compile_options Dorvel COMPILE_OPTIONS)
get_target_property(dorvel_link_options Dorvel LINK_OPTIONS)
get_target_property(dorvel_libraries Dorvel LINK_LIBRARIES)
get_target_property(dorvel_sources Dorvel SOURCES)
foreach(property dorvel_compile_options dorvel_link_options dorvel_libraries)
    if(NOT ${property})
        set(${property} "")  # Dorvel sets none of that kind: nothing to copy
    endif()
endforeach()
list(TRANSFORM dorvel_sources PREPEND ${PROJECT_SOURCE_DIR}/shell/)
# Everything of the shell but its WinMain: the entry, the window procedure, the controls, the paint.
set(shell_sources ${dorvel_sources})
list(FILTER shell_sources EXCLUDE REGEX "/main\\.cpp$")

function(add_like_dorvel name)
    add_executable(${name} WIN32 EXCLUDE_FROM_ALL ${ARGN})
    target_include_directories(${name} PRIVATE ${PROJECT_SOURCE_DIR}/shell)
    target_compile_options(${name} PRIVATE ${dorvel_compile_options})
    target_link_options(${name} PRIVATE ${dorvel_link_options})
    target_link_libraries(${name} PRIVATE ${dorvel_libraries})
    if(TARGET varnitz_resources)
        add_custom_command(TARGET ${name} POST_BUILD
            COMMAND /usr/bin/python3 ${PROJECT_SOURCE_DIR}/resources/set_resource_codepage.py $<TARGET_FILE:${name}>
            VERBATIM)
    endif()
endfunction()

