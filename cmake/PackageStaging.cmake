# Run by CPack on the files staged for the Debian package, before it packs them: the
# manual pages are compressed as Debian ships them (gzip -9n: no name or time inside,
# so that the same pages make the same package), the programs, already stripped, lose
# the compilers' .comment notes as well (as Debian's own packages do), and the package's changelog is
# added beside the copyright, compressed the same way. `make install` leaves the pages
# plain and has no changelog of a package.
function(gzipStaged file)
  execute_process(COMMAND gzip -9nf "${file}" RESULT_VARIABLE failed)
  if(failed)
    message(FATAL_ERROR "gzip could not compress ${file}")
  endif()
endfunction()

file(GLOB_RECURSE staged "${CPACK_TEMPORARY_INSTALL_DIRECTORY}/*.[0-9]")
foreach(page IN LISTS staged)
  if(page MATCHES "/share/man/man[0-9]/[^/]+$")
    gzipStaged("${page}")
  endif()
endforeach()

file(GLOB_RECURSE copyright "${CPACK_TEMPORARY_INSTALL_DIRECTORY}/*/share/doc/quillbox/copyright")
if(NOT copyright)
  message(FATAL_ERROR "no share/doc/quillbox/copyright among the staged files")
endif()
get_filename_component(docs "${copyright}" DIRECTORY)
file(COPY_FILE "${CPACK_QUILLBOX_CHANGELOG}" "${docs}/changelog")
gzipStaged("${docs}/changelog")

file(GLOB programs "${CPACK_TEMPORARY_INSTALL_DIRECTORY}/*/bin/*")
foreach(program IN LISTS programs)
  execute_process(COMMAND "${CPACK_QUILLBOX_STRIP}" --remove-section=.comment "${program}"
                  RESULT_VARIABLE failed)
  if(failed)
    message(FATAL_ERROR "strip could not remove .comment from ${program}")
  endif()
endforeach()
