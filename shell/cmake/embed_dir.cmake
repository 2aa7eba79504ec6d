cmake_minimum_required(VERSION 3.25)
# Compiles every file under DIST_DIR into a GResource C source under PREFIX.
# The file names carry content digests, so the bundle description is written
# from the folder's listing at build time. Text files are stored compressed.
# Inputs: DIST_DIR, PREFIX, C_NAME, OUT_C, WORK_DIR, COMPILER.
file(GLOB_RECURSE files LIST_DIRECTORIES false RELATIVE "${DIST_DIR}" "${DIST_DIR}/*")
list(SORT files)
if(NOT "index.html" IN_LIST files)
  message(FATAL_ERROR "${DIST_DIR} holds no index.html")
endif()
set(xml "<?xml version=\"1.0\" encoding=\"UTF-8\"?>\n<gresources>\n  <gresource prefix=\"${PREFIX}\">\n")
foreach(f IN LISTS files)
  string(REPLACE "&" "&amp;" name "${f}")
  string(REPLACE "<" "&lt;" name "${name}")
  string(REPLACE ">" "&gt;" name "${name}")
  set(attrs "")
  if(f MATCHES "\\.(html|js|mjs|css|svg|json|txt|map)$")
    set(attrs " compressed=\"true\"")
  endif()
  string(APPEND xml "    <file${attrs}>${name}</file>\n")
endforeach()
string(APPEND xml "  </gresource>\n</gresources>\n")
file(MAKE_DIRECTORY "${WORK_DIR}")
file(WRITE "${WORK_DIR}/${C_NAME}.gresource.xml.new" "${xml}")
execute_process(
  COMMAND "${COMPILER}" --sourcedir "${DIST_DIR}" --generate-source --manual-register
          --c-name "${C_NAME}" --target "${WORK_DIR}/${C_NAME}.c.new"
          "${WORK_DIR}/${C_NAME}.gresource.xml.new"
  RESULT_VARIABLE rc)
if(NOT rc EQUAL 0)
  message(FATAL_ERROR "glib-compile-resources failed for ${DIST_DIR}")
endif()
# Only a changed bundle rebuilds the executables.
file(COPY_FILE "${WORK_DIR}/${C_NAME}.c.new" "${OUT_C}" ONLY_IF_DIFFERENT)
