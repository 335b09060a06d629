# The object model on the session bus: the adaptors are generated from the interfaces' XML in
# typelib/dbus and call the faces of this folder, which the host's library carries. Included by
# host/CMakeLists.txt, so the generated sources belong to the folder of velmorhost.
find_package(Qt6 REQUIRED COMPONENTS DBus)

set(velmor_bus_xml ${CMAKE_SOURCE_DIR}/typelib/dbus)
set(velmor_bus_adaptors)
foreach(face IN ITEMS Application Data Plugins PluginItem)
    string(TOLOWER ${face} lower)
    qt_add_dbus_adaptor(velmor_bus_adaptors
        ${velmor_bus_xml}/org.velmor.Velmor5.${face}.xml
        dbus${lower}.h TDBus${face} ${face}Adaptor ${face}Adaptor)
endforeach()

set(velmor_bus_dir ${CMAKE_CURRENT_LIST_DIR})
target_sources(velmorhost PRIVATE
    ${velmor_bus_dir}/automationserver.cpp ${velmor_bus_dir}/automationserver.h
    ${velmor_bus_dir}/dbusapplication.cpp ${velmor_bus_dir}/dbusapplication.h
    ${velmor_bus_dir}/dbusdata.cpp ${velmor_bus_dir}/dbusdata.h
    ${velmor_bus_dir}/dbusface.cpp ${velmor_bus_dir}/dbusface.h
    ${velmor_bus_dir}/dbuspluginitem.cpp ${velmor_bus_dir}/dbuspluginitem.h
    ${velmor_bus_dir}/dbusplugins.cpp ${velmor_bus_dir}/dbusplugins.h
    ${velmor_bus_dir}/velmorbus.h
    ${velmor_bus_adaptors}
)
target_include_directories(velmorhost PUBLIC ${velmor_bus_dir} ${CMAKE_CURRENT_BINARY_DIR})
target_link_libraries(velmorhost PUBLIC Qt6::DBus)

# D-Bus activation: a client that calls org.velmor.Velmor5 starts velmor in automation mode.
set(VELMOR_BUS_EXEC ${CMAKE_INSTALL_FULL_BINDIR}/velmor)
configure_file(${velmor_bus_dir}/org.velmor.Velmor5.service.in
    ${CMAKE_CURRENT_BINARY_DIR}/install/org.velmor.Velmor5.service @ONLY)
install(FILES ${CMAKE_CURRENT_BINARY_DIR}/install/org.velmor.Velmor5.service
    DESTINATION ${CMAKE_INSTALL_DATADIR}/dbus-1/services)
# The same for the program of this build, for the tests.
set(VELMOR_BUS_EXEC ${CMAKE_BINARY_DIR}/bin/velmor)
configure_file(${velmor_bus_dir}/org.velmor.Velmor5.service.in
    ${CMAKE_BINARY_DIR}/dbus-services/org.velmor.Velmor5.service @ONLY)
