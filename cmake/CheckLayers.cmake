# Checks the layer order of the libraries: a file may include headers of its own library and of
# libraries in lower layers only. Run as a test:
#   cmake -DSOURCE_DIR=<tree> -P CheckLayers.cmake
# An include is resolved by its library folder (<velmfb/query.h>) or, for a bare name, by the
# library that holds a header of that name. Headers of Qt, the system and Firebird are ignored.

if(NOT SOURCE_DIR)
    message(FATAL_ERROR "CheckLayers: SOURCE_DIR is not set")
endif()

# folder | include name | layer (0 is the bottom). The programs and plug-ins sit on top.
set(layers
    "lxlib|lxlib|0"
    "platform/firebird|velmfb|1"
    "platform/script|velmscript|1"
    "platform/rtf|velmrtf|1"
    "typelib|velmtypelib|1"
    "outside/padeg|padeg|1"
    "outside/velmlib|velmlib|2"
    "platform/scriptdb|velmscriptdb|2"
    "platform/datapacket|velmpacket|2"
    "datamodule|velmdm|3"
    "platform/com|velmcom|4"
    "common|velmplugin|5"
    "outside/ordertemplates|velmordertemplates|5"
    "host|host|6"
    "plugins|plugins|6"
    "outside/reports|velmreports|6"
    "connsetup|connsetup|6"
    "installation|installation|6"
    "updater|updater|6"
    "bench|bench|6")

set(libraries "")
foreach(entry IN LISTS layers)
    string(REPLACE "|" ";" parts "${entry}")
    list(GET parts 0 folder)
    list(GET parts 1 name)
    list(GET parts 2 layer)
    set(folder_of_${name} "${folder}")
    set(layer_of_${name} ${layer})
    list(APPEND libraries ${name})
    # Headers a bare include may name; the programs' headers are their own business.
    if(layer LESS 6)
        file(GLOB_RECURSE headers RELATIVE "${SOURCE_DIR}/${folder}" "${SOURCE_DIR}/${folder}/*.h")
        foreach(header IN LISTS headers)
            if(header MATCHES "(^|/)(tests|fuzz)/")
                continue()
            endif()
            get_filename_component(base "${header}" NAME)
            set(owner_of_${base} ${name})
        endforeach()
    endif()
endforeach()

set(violations 0)
foreach(name IN LISTS libraries)
    set(folder "${folder_of_${name}}")
    set(own_layer ${layer_of_${name}})
    if(NOT EXISTS "${SOURCE_DIR}/${folder}")
        continue()
    endif()
    file(GLOB_RECURSE sources "${SOURCE_DIR}/${folder}/*.h" "${SOURCE_DIR}/${folder}/*.cpp")
    foreach(source IN LISTS sources)
        file(STRINGS "${source}" includes REGEX "^[ \t]*#[ \t]*include[ \t]*[<\"]")
        foreach(line IN LISTS includes)
            string(REGEX REPLACE "^[ \t]*#[ \t]*include[ \t]*[<\"]([^>\"]+)[>\"].*" "\\1" target "${line}")
            set(included "")
            if(target MATCHES "^([A-Za-z0-9_]+)/")
                set(prefix "${CMAKE_MATCH_1}")
                if(DEFINED layer_of_${prefix} AND layer_of_${prefix} LESS 6)
                    set(included ${prefix})
                endif()
            endif()
            if(NOT included)
                get_filename_component(base "${target}" NAME)
                if(target STREQUAL base AND DEFINED owner_of_${base})
                    set(included ${owner_of_${base}})
                endif()
            endif()
            if(NOT included OR included STREQUAL name)
                continue()
            endif()
            set(other_layer ${layer_of_${included}})
            if(NOT other_layer LESS own_layer)
                file(RELATIVE_PATH where "${SOURCE_DIR}" "${source}")
                message(SEND_ERROR "${where}: includes ${target} of ${included} (layer "
                                   "${other_layer}) from ${name} (layer ${own_layer})")
                math(EXPR violations "${violations} + 1")
            endif()
        endforeach()
    endforeach()
endforeach()

if(violations GREATER 0)
    message(FATAL_ERROR "CheckLayers: ${violations} include(s) run against the layer order")
endif()
message(STATUS "CheckLayers: every include follows the layer order")
