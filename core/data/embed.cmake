# Embeds the BIP39 English word list into the core: a build step turns
# bip39_english.txt into a generated .cpp (a byte array) that joins the core
# objects, so the word list ships inside the library and no file is read at
# run time.
set(KESTRUNE_WORDLIST_TXT ${CMAKE_CURRENT_LIST_DIR}/bip39_english.txt)
set(KESTRUNE_WORDLIST_CPP ${CMAKE_CURRENT_BINARY_DIR}/generated/bip39_english_data.cpp)

add_custom_command(
  OUTPUT ${KESTRUNE_WORDLIST_CPP}
  COMMAND ${CMAKE_COMMAND} -DIN=${KESTRUNE_WORDLIST_TXT} -DOUT=${KESTRUNE_WORDLIST_CPP}
          -P ${CMAKE_CURRENT_LIST_DIR}/embed_file.cmake
  DEPENDS ${KESTRUNE_WORDLIST_TXT} ${CMAKE_CURRENT_LIST_DIR}/embed_file.cmake
  COMMENT "Embedding the BIP39 English word list"
  VERBATIM)

target_sources(kestrune_core_objects PRIVATE ${KESTRUNE_WORDLIST_CPP})
