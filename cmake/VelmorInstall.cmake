# Where an installation puts things (the Debian layout; the package is made with CPack, see
# cmake/VelmorPackage.cmake). The prefix is /usr unless one is given when configuring.
#
#   programs            /usr/bin
#   shared libraries    /usr/lib/<multiarch>/velmor
#   plug-in modules     /usr/lib/<multiarch>/velmor/plugins
#   data                /usr/share/velmor (options/, sql/, install/, images.bmp)
#   machine registry    /etc/velmor/registry.ini
#
# Programs find the libraries through their RUNPATH ($ORIGIN/../lib/<multiarch>/velmor), the
# libraries each other through $ORIGIN and the plug-ins through $ORIGIN/..; nothing needs
# LD_LIBRARY_PATH.
if(CMAKE_INSTALL_PREFIX_INITIALIZED_TO_DEFAULT)
    set(CMAKE_INSTALL_PREFIX /usr CACHE PATH "Installation prefix" FORCE)
endif()
include(GNUInstallDirs)

if(CMAKE_LIBRARY_ARCHITECTURE)
    set(VELMOR_INSTALL_LIBDIR lib/${CMAKE_LIBRARY_ARCHITECTURE}/velmor)
else()
    set(VELMOR_INSTALL_LIBDIR lib/velmor)
endif()
set(VELMOR_INSTALL_PLUGINDIR ${VELMOR_INSTALL_LIBDIR}/plugins)
set(VELMOR_INSTALL_DATADIR ${CMAKE_INSTALL_DATADIR}/velmor)
set(VELMOR_INSTALL_OPTIONSDIR ${VELMOR_INSTALL_DATADIR}/options)
set(VELMOR_INSTALL_SYSCONFDIR /etc/velmor)

# The data folder as seen from the programs' folder: an installed program finds its data there.
file(RELATIVE_PATH VELMOR_DATA_DIR_FROM_BIN
    ${CMAKE_INSTALL_FULL_BINDIR} ${CMAKE_INSTALL_PREFIX}/${VELMOR_INSTALL_DATADIR})

# Programs are the default; libraries and plug-ins set their own below.
set(CMAKE_INSTALL_RPATH "$ORIGIN/../${VELMOR_INSTALL_LIBDIR}")

# velmor_install_program(<target>...): a program of the installation, in /usr/bin.
function(velmor_install_program)
    foreach(target IN LISTS ARGN)
        set_target_properties(${target} PROPERTIES INSTALL_RPATH "$ORIGIN/../${VELMOR_INSTALL_LIBDIR}")
        install(TARGETS ${target} RUNTIME DESTINATION ${CMAKE_INSTALL_BINDIR})
    endforeach()
endfunction()

# velmor_install_library(<target>...): a shared library the programs and plug-ins link.
function(velmor_install_library)
    foreach(target IN LISTS ARGN)
        set_target_properties(${target} PROPERTIES INSTALL_RPATH "$ORIGIN")
        install(TARGETS ${target} LIBRARY DESTINATION ${VELMOR_INSTALL_LIBDIR})
    endforeach()
endfunction()

# velmor_install_plugin(<target>...): a plug-in module; the package registers it on configure.
function(velmor_install_plugin)
    foreach(target IN LISTS ARGN)
        set_target_properties(${target} PROPERTIES INSTALL_RPATH "$ORIGIN/..")
        install(TARGETS ${target} LIBRARY DESTINATION ${VELMOR_INSTALL_PLUGINDIR})
    endforeach()
endfunction()

# velmor_install_man(<page>...): manual pages written in troff (<name>.<section>), installed
# compressed as Debian wants them.
function(velmor_install_man)
    foreach(page IN LISTS ARGN)
        get_filename_component(name ${page} NAME)
        string(REGEX REPLACE ".*\\.([0-9])$" "\\1" section ${name})
        set(output ${CMAKE_BINARY_DIR}/man/${name}.gz)
        add_custom_command(OUTPUT ${output}
            COMMAND ${CMAKE_COMMAND} -E make_directory ${CMAKE_BINARY_DIR}/man
            COMMAND gzip -9 -n -c ${CMAKE_CURRENT_SOURCE_DIR}/${page} > ${output}
            DEPENDS ${CMAKE_CURRENT_SOURCE_DIR}/${page}
            COMMENT "Compressing the manual page ${name}")
        add_custom_target(man_${name} ALL DEPENDS ${output})
        install(FILES ${output} DESTINATION ${CMAKE_INSTALL_MANDIR}/man${section})
    endforeach()
endfunction()
