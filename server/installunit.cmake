# Run by cmake --install and cpack: writes the service's systemd unit with the program's path
# under the prefix being installed to. KK_UNIT_TEMPLATE and KK_BINDIR are set before it.
set(CMAKE_INSTALL_FULL_BINDIR "${CMAKE_INSTALL_PREFIX}/${KK_BINDIR}")
set(unit "$ENV{DESTDIR}${CMAKE_INSTALL_PREFIX}/lib/systemd/system/kostkladde-friends.service")
message(STATUS "Installing: ${unit}")
configure_file("${KK_UNIT_TEMPLATE}" "${unit}" @ONLY)
