# Every directive that kaldo's ?? lists and every move command that ? lists is
# on the man page PAGE.  kaldo runs in WORK_DIR with piped keyboard lines.
cmake_minimum_required(VERSION 3.20)
file(REMOVE_RECURSE ${WORK_DIR})
file(MAKE_DIRECTORY ${WORK_DIR})
# A new file, ??, a ring of one element to reach move:, ?, then out.
file(WRITE ${WORK_DIR}/keyboard.txt "0\nlists.kel\n3\ny\n10\n??\nad,ci,1\n0 0\n1\n0\n?\nex\n0\nex\nn\n")
execute_process(COMMAND ${KALDO} WORKING_DIRECTORY ${WORK_DIR} INPUT_FILE ${WORK_DIR}/keyboard.txt
                RESULT_VARIABLE status OUTPUT_VARIABLE console ERROR_VARIABLE errors)
if(NOT status EQUAL 0)
  message(FATAL_ERROR "kaldo exited with status ${status}:\n${errors}")
endif()
# List entries look like "(ad,re,#,(ar))", "(li,<NUMBER>)" or "(ro,pl)".
string(REGEX MATCHALL "\\. \\(([a-z?][a-z?])(,[a-z][a-z])?" entries "${console}")
list(LENGTH entries count)
if(count LESS 30)
  message(FATAL_ERROR "only ${count} list entries found in:\n${console}")
endif()
file(READ ${PAGE} page)
set(missing "")
foreach(entry ${entries})
  string(REGEX REPLACE "^\\. \\(" "" word "${entry}")
  string(REPLACE "?" "\\?" pattern "${word}")
  # A word stands alone, or follows a font change (\fB, \fP, ...).
  if(NOT page MATCHES "(^|[\n \"]|\\\\f[BIRP])${pattern}([\n ,\"]|$)")
    list(APPEND missing ${word})
  endif()
endforeach()
if(missing)
  list(REMOVE_DUPLICATES missing)
  message(FATAL_ERROR "kaldo lists what the man page does not name: ${missing}")
endif()
file(REMOVE_RECURSE ${WORK_DIR})
