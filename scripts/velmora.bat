@echo off
rem SPDX-License-Identifier: MIT
rem Starts the door in its own directory, with the board's arguments.
cd /d "%~dp0"
velmora.exe %*
