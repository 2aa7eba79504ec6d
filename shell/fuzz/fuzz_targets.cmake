# The shell's fuzz target: the envelope reader, fed bytes as the bridge feeds
# it (decoded with U+FFFD for ill-formed UTF-8 first).
kestrune_fuzz_target(envelope_fuzz
  SOURCES ${PROJECT_SOURCE_DIR}/shell/fuzz/envelope_fuzz.cpp
          ${PROJECT_SOURCE_DIR}/shell/bridge/envelope.cpp
          ${PROJECT_SOURCE_DIR}/shell/bridge/json_scan.cpp
          ${PROJECT_SOURCE_DIR}/shell/bridge/recover_result.cpp
          ${PROJECT_SOURCE_DIR}/shell/bridge/json_write.cpp
          ${PROJECT_SOURCE_DIR}/shell/bridge/utf8.cpp
  INCLUDES ${PROJECT_SOURCE_DIR}/shell
  LIBRARIES nlohmann_json::nlohmann_json
  CORPUS ${PROJECT_SOURCE_DIR}/shell/fuzz/corpus/envelope_fuzz
  REGRESSIONS ${PROJECT_SOURCE_DIR}/shell/fuzz/regressions/envelope_fuzz
  DICT ${PROJECT_SOURCE_DIR}/shell/fuzz/envelope_fuzz.dict)
