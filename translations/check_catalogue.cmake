# Refuses a catalogue that is not finished: an entry still marked unfinished
# shows the German source text in the English interface, and an obsolete or
# vanished one belongs to a text the code no longer has. Run as
# cmake -DCATALOGUE=<file.ts> -DSTAMP=<file> -P check_catalogue.cmake
file(STRINGS "${CATALOGUE}" marked REGEX "type=\"(unfinished|obsolete|vanished)\"")
list(LENGTH marked count)
if(count GREATER 0)
  list(JOIN marked "\n" lines)
  message(FATAL_ERROR "${CATALOGUE}: ${count} entries unfinished, obsolete or vanished:\n${lines}")
endif()
file(TOUCH "${STAMP}")
