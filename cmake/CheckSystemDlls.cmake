# cmake -D OBJDUMP=<objdump> -D EXECUTABLE=<program.exe> -P CheckSystemDlls.cmake
#
# Fails unless every DLL the Windows program imports is one that Windows itself
# provides, so that the .exe runs without anything shipped beside it.
cmake_minimum_required(VERSION 3.25)

set(systemDlls
    kernel32.dll msvcrt.dll ntdll.dll user32.dll gdi32.dll advapi32.dll shell32.dll
    ole32.dll oleaut32.dll ws2_32.dll bcrypt.dll)

execute_process(
  COMMAND ${OBJDUMP} -p ${EXECUTABLE}
  OUTPUT_VARIABLE headers
  ERROR_VARIABLE errors
  RESULT_VARIABLE status)
if(NOT status EQUAL 0)
  message(FATAL_ERROR "${OBJDUMP} -p ${EXECUTABLE} failed: ${errors}")
endif()

string(REGEX MATCHALL "DLL Name: [^\r\n]+" imports "${headers}")
if(NOT imports)
  message(FATAL_ERROR "${EXECUTABLE}: no imported DLLs found; is it a Windows program?")
endif()
set(foreign)
foreach(import IN LISTS imports)
  string(REGEX REPLACE "^DLL Name: " "" dll "${import}")
  string(TOLOWER "${dll}" name)
  if(NOT name IN_LIST systemDlls AND NOT name MATCHES "^api-ms-win-")
    list(APPEND foreign ${dll})
  endif()
endforeach()
if(foreign)
  list(JOIN foreign ", " names)
  message(FATAL_ERROR "${EXECUTABLE} needs DLLs that Windows does not provide: ${names}")
endif()
