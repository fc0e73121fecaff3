# Run by cpack after the install into its staging tree: every file the
# package puts under /etc is a configuration file an upgrade keeps, whatever
# added it.
file(GLOB_RECURSE etc_files LIST_DIRECTORIES false RELATIVE ${CPACK_TEMPORARY_DIRECTORY}
  ${CPACK_TEMPORARY_DIRECTORY}/etc/*)
list(SORT etc_files)
set(text "")
foreach(f IN LISTS etc_files)
  string(APPEND text "/${f}\n")
endforeach()
file(WRITE ${CPACK_VL_CONFFILES} "${text}")
