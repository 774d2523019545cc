# libFuzzer targets. With LANTERNQUILL_FUZZ=ON (clang only) every target of the
# tree is compiled with coverage for libFuzzer and with AddressSanitizer and
# UndefinedBehaviorSanitizer, so a fuzzer sees into the code it drives and any
# memory or arithmetic fault ends the run as a finding.
#
# lq_add_fuzzer(<name> SOURCES <files...> [LIBS <targets...>]) adds the
# executable fuzz_<name> (in <build>/fuzz/), whose seed corpus and kept
# regression inputs live in fuzz/corpus/<name>/, and a test that runs every
# kept input once. Without LANTERNQUILL_FUZZ it does nothing, so any folder may
# call it.
option(LANTERNQUILL_FUZZ "Build the libFuzzer targets (needs clang)" OFF)

set(LANTERNQUILL_FUZZ_CORPUS_DIR ${CMAKE_CURRENT_LIST_DIR}/../fuzz/corpus)

if(LANTERNQUILL_FUZZ)
  if(NOT CMAKE_CXX_COMPILER_ID MATCHES "Clang" OR NOT CMAKE_C_COMPILER_ID MATCHES "Clang")
    message(FATAL_ERROR "LANTERNQUILL_FUZZ needs clang: configure with CC=clang CXX=clang++")
  endif()
  add_compile_options(-fsanitize=fuzzer-no-link,address,undefined -fno-sanitize-recover=undefined
                      -fno-omit-frame-pointer)
  add_link_options(-fsanitize=address,undefined)
  add_custom_target(fuzzers)
  enable_testing()
endif()

function(lq_add_fuzzer name)
  if(NOT LANTERNQUILL_FUZZ)
    return()
  endif()
  cmake_parse_arguments(FUZZ "" "" "SOURCES;LIBS" ${ARGN})
  if(NOT FUZZ_SOURCES)
    message(FATAL_ERROR "lq_add_fuzzer(${name}): SOURCES is required")
  endif()
  set(corpus ${LANTERNQUILL_FUZZ_CORPUS_DIR}/${name})
  if(NOT IS_DIRECTORY ${corpus})
    message(FATAL_ERROR "lq_add_fuzzer(${name}): no seed corpus in ${corpus}")
  endif()
  add_executable(fuzz_${name} ${FUZZ_SOURCES})
  target_link_libraries(fuzz_${name} PRIVATE ${FUZZ_LIBS})
  target_link_options(fuzz_${name} PRIVATE -fsanitize=fuzzer)
  set_target_properties(fuzz_${name} PROPERTIES RUNTIME_OUTPUT_DIRECTORY ${CMAKE_BINARY_DIR}/fuzz)
  add_dependencies(fuzzers fuzz_${name})
  add_test(NAME fuzz_${name}_corpus COMMAND fuzz_${name} -runs=0 ${corpus})
  set_tests_properties(fuzz_${name}_corpus PROPERTIES
    ENVIRONMENT "LSAN_OPTIONS=suppressions=${LANTERNQUILL_FUZZ_CORPUS_DIR}/../lsan.supp")
endfunction()
