# Build flags of the whole tree.
#
# LANTERNQUILL_SANITIZE builds a checking configuration for the tests:
# "address,undefined" (AddressSanitizer with LeakSanitizer, and
# UndefinedBehaviorSanitizer) or "thread" (ThreadSanitizer). Every finding ends
# the process that made it. Without sanitizers the programs get the hardening
# Debian builds its own packages with.
set(LANTERNQUILL_SANITIZE "" CACHE STRING "Sanitizers to build with: address,undefined or thread; empty for none")

if(LANTERNQUILL_SANITIZE AND LANTERNQUILL_FUZZ)
  message(FATAL_ERROR "LANTERNQUILL_SANITIZE and LANTERNQUILL_FUZZ are separate configurations")
endif()

if(LANTERNQUILL_SANITIZE)
  add_compile_options(-fsanitize=${LANTERNQUILL_SANITIZE} -fno-sanitize-recover=all -fno-omit-frame-pointer)
  # GCC's flow warnings misfire on instrumented code (in libstdc++'s regex and
  # string, say); the normal build keeps them.
  if(CMAKE_CXX_COMPILER_ID STREQUAL "GNU")
    add_compile_options(-Wno-maybe-uninitialized -Wno-restrict)
  endif()
  add_link_options(-fsanitize=${LANTERNQUILL_SANITIZE})
elseif(NOT LANTERNQUILL_FUZZ)
  add_compile_options(-fstack-protector-strong
                      "$<$<NOT:$<CONFIG:Debug>>:-U_FORTIFY_SOURCE>" "$<$<NOT:$<CONFIG:Debug>>:-D_FORTIFY_SOURCE=2>")
  add_link_options(-Wl,-z,relro -Wl,-z,now)
endif()
