# cmake -DBINARY=... -DNM=... -DCONTACT=... -DIN=doc/copyright.in -DOUT=...
#   -P Copyright.cmake
#
# Writes the package's copyright file from its template. A static binary
# carries the licences of what it is linked with, and whether that includes
# abseil depends on the RE2 at hand (RE2 needs it from 2023 on), so the
# binary's own symbol table decides, whatever way RE2 was found and linked.
execute_process(COMMAND ${NM} ${BINARY} OUTPUT_VARIABLE symbols RESULT_VARIABLE status)
if(NOT status EQUAL 0)
  message(FATAL_ERROR "${NM} ${BINARY} failed")
endif()

set(PLUMBLINE_CONTACT "${CONTACT}")
# Abseil's C++ names are all in the namespace absl, mangled as 4absl.
string(FIND "${symbols}" "4absl" at)
if(at EQUAL -1)
  set(ABSEIL_COPYRIGHT "")
  set(ABSEIL_LICENSE "")
  set(ABSEIL_COMMENT "")
  set(ABSEIL_LICENSE_TEXT "")
else()
  set(ABSEIL_COPYRIGHT "\n 2000-2017 Google Inc., 2017 The Abseil Authors (abseil)")
  set(ABSEIL_LICENSE " and Apache-2.0")
  set(ABSEIL_COMMENT ",\n and abseil, which RE2 is built on (Apache-2.0)")
  string(CONCAT ABSEIL_LICENSE_TEXT "\n\n"
    "License: Apache-2.0\n"
    " Licensed under the Apache License, Version 2.0 (the \"License\"); you may not\n"
    " use this file except in compliance with the License. You may obtain a copy\n"
    " of the License at https://www.apache.org/licenses/LICENSE-2.0\n"
    " .\n"
    " Unless required by applicable law or agreed to in writing, software\n"
    " distributed under the License is distributed on an \"AS IS\" BASIS, WITHOUT\n"
    " WARRANTIES OR CONDITIONS OF ANY KIND, either express or implied. See the\n"
    " License for the specific language governing permissions and limitations\n"
    " under the License.\n"
    " .\n"
    " On Debian systems, the complete text of the Apache License, Version 2.0,\n"
    " can be found in /usr/share/common-licenses/Apache-2.0.")
endif()
configure_file(${IN} ${OUT} @ONLY)
