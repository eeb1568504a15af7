# Included by the main CMakeLists: builds fuzz/ as its own project with clang-16 into
# <build>/fuzz and runs each fuzz target for a bounded time as a CTest test.
find_program(KK_CLANG clang++-16 REQUIRED)
# Names functions and lines in crash reports when an LLVM symbolizer is installed.
find_program(KK_SYMBOLIZER NAMES llvm-symbolizer-16 llvm-symbolizer PATHS /usr/lib/llvm-16/bin)

include(ExternalProject)
ExternalProject_Add(kk_fuzz
    SOURCE_DIR ${CMAKE_CURRENT_LIST_DIR}
    BINARY_DIR ${CMAKE_BINARY_DIR}/fuzz
    CMAKE_ARGS -DCMAKE_CXX_COMPILER=${KK_CLANG} -DCMAKE_BUILD_TYPE=RelWithDebInfo
    BUILD_ALWAYS ON # the sub-build tracks changes of the sources itself
    INSTALL_COMMAND ""
    USES_TERMINAL_BUILD ON)

# kk_fuzz_test(<name> [<seconds>]): runs fuzz_<name> for <seconds> (default 30) from
# corpus/<name> with <name>.dict.
# New inputs go to a directory in the build tree, so the committed corpus stays as it is;
# a crash, leak, timeout or memory blow-up is saved under artifacts/ and fails the test.
function(kk_fuzz_test name)
    set(seconds 30)
    if(ARGC GREATER 1)
        set(seconds ${ARGV1})
    endif()
    set(dir ${CMAKE_BINARY_DIR}/fuzz)
    file(MAKE_DIRECTORY ${dir}/corpus/${name} ${dir}/artifacts)
    add_test(NAME fuzz_${name}
        COMMAND ${dir}/fuzz_${name}
            -max_total_time=${seconds} -timeout=10 -rss_limit_mb=2048 -print_final_stats=1
            -dict=${CMAKE_CURRENT_FUNCTION_LIST_DIR}/${name}.dict
            -artifact_prefix=${dir}/artifacts/${name}-
            ${dir}/corpus/${name} ${CMAKE_CURRENT_FUNCTION_LIST_DIR}/corpus/${name}
        WORKING_DIRECTORY ${dir})
    set(env UBSAN_OPTIONS=print_stacktrace=1)
    if(KK_SYMBOLIZER)
        list(APPEND env ASAN_SYMBOLIZER_PATH=${KK_SYMBOLIZER} UBSAN_SYMBOLIZER_PATH=${KK_SYMBOLIZER})
    endif()
    set_tests_properties(fuzz_${name} PROPERTIES TIMEOUT 90 ENVIRONMENT "${env}")
endfunction()

kk_fuzz_test(backup)
kk_fuzz_test(sharedrecipe 10)
kk_fuzz_test(productreply 10)
kk_fuzz_test(servicerequest 20)
kk_fuzz_test(changes 20)
