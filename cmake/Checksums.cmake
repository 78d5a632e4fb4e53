# Run by cpack after each package it makes (CPACK_POST_BUILD_SCRIPTS): keeps
# SHA256SUMS beside the packages, in the format `sha256sum -c` reads. The
# packages just made replace their old lines; lines of other packages still
# there stay, so `cpack -G "DEB;TGZ"` lists both. The script runs while the
# packages still lie in cpack's staging directory, before they are copied
# into CPACK_PACKAGE_DIRECTORY; the bytes are the same.
set(dir ${CPACK_PACKAGE_DIRECTORY})
set(sums ${dir}/SHA256SUMS)
foreach(package IN LISTS CPACK_PACKAGE_FILES)
  get_filename_component(name ${package} NAME)
  set(kept "")
  if(EXISTS ${sums})
    file(STRINGS ${sums} lines)
    foreach(line IN LISTS lines)
      string(REGEX REPLACE "^[0-9a-f]+  " "" listed "${line}")
      if(NOT listed STREQUAL name AND EXISTS ${dir}/${listed})
        string(APPEND kept "${line}\n")
      endif()
    endforeach()
  endif()
  file(SHA256 ${package} sum)
  file(WRITE ${sums} "${kept}${sum}  ${name}\n")
endforeach()
