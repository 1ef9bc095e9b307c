# SPDX-License-Identifier: MIT
# Where `cmake --install` puts things. One build serves both layouts:
#
#   door    (the default) the prefix is a door directory: the programs, the node scripts and,
#           where the directory has none of its own, the sample settings and quotes, all in it;
#           manual pages under share/man. What scripts/install.sh and the release archives use.
#   system  GNUInstallDirs throughout, for a distribution, as Debian places a game: the door and
#           the sysop's programs for it in games/ (setup as velmora-setup, velmora-quotes), the
#           programs of the telnet node and velmora-install, which services and root run, in
#           sbin/, the samples under share/games/velmora for velmora-install to copy into a door
#           directory, the manual pages and documents under share/, the telnet node's systemd
#           units and a commented /etc/velmora/velmora-telnet.options.
#
# Each place is a variable of the form velmora_install_<what>, relative to the prefix. What setup
# is called there is velmora_setup_command, as its --version and --help name it, and
# velmora_setup_run, the command the door's --help tells the sysop to run there.
include(GNUInstallDirs)

set(VELMORA_LAYOUT door CACHE STRING "Install layout: door (one door directory) or system")
set_property(CACHE VELMORA_LAYOUT PROPERTY STRINGS door system)

if(VELMORA_LAYOUT STREQUAL "door")
  set(velmora_install_door .)
  set(velmora_install_operator .)
  set(velmora_install_tools .)
  set(velmora_install_login .)
  set(velmora_install_samples "")  # copied by velmora-install, never over the sysop's files
  set(velmora_install_config .)
  set(velmora_install_docs "")     # the archive adds README, LICENSE and NEWS itself
  set(velmora_setup_command setup)
  if(WIN32)
    set(velmora_setup_run setup.exe)
  else()
    set(velmora_setup_run ./setup)
  endif()
elseif(VELMORA_LAYOUT STREQUAL "system")
  set(VELMORA_INSTALL_GAMESDIR games CACHE PATH "Where the door goes (relative to the prefix)")
  set(VELMORA_INSTALL_SAMPLEDIR ${CMAKE_INSTALL_DATADIR}/games/velmora
    CACHE PATH "Where the sample settings and quotes go (relative to the prefix)")
  set(velmora_install_door ${VELMORA_INSTALL_GAMESDIR})
  set(velmora_install_operator ${VELMORA_INSTALL_GAMESDIR})
  set(velmora_install_tools ${CMAKE_INSTALL_SBINDIR})
  set(velmora_install_login ${CMAKE_INSTALL_SBINDIR})
  set(velmora_install_samples ${VELMORA_INSTALL_SAMPLEDIR})
  # Absolute: for the /usr prefix GNUInstallDirs means /etc, not /usr/etc.
  set(velmora_install_config ${CMAKE_INSTALL_FULL_SYSCONFDIR}/velmora)
  set(velmora_install_docs ${CMAKE_INSTALL_DOCDIR})
  # systemd's units: /lib/systemd/system for the /usr prefix, as Debian 12 has them.
  if(CMAKE_INSTALL_PREFIX STREQUAL "/usr")
    set(velmora_units_default /lib/systemd/system)
  else()
    set(velmora_units_default lib/systemd/system)
  endif()
  set(VELMORA_INSTALL_UNITDIR ${velmora_units_default}
    CACHE PATH "Where the systemd units go (relative to the prefix, or absolute)")
  set(velmora_install_units ${VELMORA_INSTALL_UNITDIR})
  set(velmora_setup_command velmora-setup)
  # Its full path: the games directory is on no root shell's or service's PATH.
  cmake_path(ABSOLUTE_PATH velmora_install_operator BASE_DIRECTORY ${CMAKE_INSTALL_PREFIX}
    OUTPUT_VARIABLE velmora_setup_run)
  cmake_path(APPEND velmora_setup_run velmora-setup)
else()
  message(FATAL_ERROR "VELMORA_LAYOUT is '${VELMORA_LAYOUT}': door or system")
endif()

set(velmora_setup_name ${velmora_setup_command}${CMAKE_EXECUTABLE_SUFFIX})

# A path of `what`, as seen from the directory of a script installed in `from`: the scripts find
# the door, the samples and their settings that way, so an unpacked or relocated tree works.
function(velmora_relative_path variable from what)
  cmake_path(ABSOLUTE_PATH from BASE_DIRECTORY ${CMAKE_INSTALL_PREFIX} NORMALIZE)
  cmake_path(ABSOLUTE_PATH what BASE_DIRECTORY ${CMAKE_INSTALL_PREFIX} NORMALIZE)
  file(RELATIVE_PATH relative ${from} ${what})
  if(relative STREQUAL "")
    set(relative .)
  endif()
  set(${variable} ${relative} PARENT_SCOPE)
endfunction()
