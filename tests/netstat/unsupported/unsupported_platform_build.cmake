# SPDX-License-Identifier: GPL-3.0-or-later
# Configures the source for VELKARO_PLATFORM=unsupported and without either
# display backend in its own build tree, builds it and runs its tests: the
# core, the program, the Qt-mask fallback and their tests must stand without
# the Linux backend, X11 and Wayland. Run with cmake -P; the caller passes
# SOURCE, BINARY, GENERATOR, CTEST, C_COMPILER, CXX_COMPILER, BUILD_TYPE, SANITIZE.
function(run_step what)
  execute_process(COMMAND ${ARGN} RESULT_VARIABLE rc)
  if(NOT rc EQUAL 0)
    message(FATAL_ERROR "unsupported platform build: ${what} failed (${rc})")
  endif()
endfunction()

run_step(configure ${CMAKE_COMMAND} -S ${SOURCE} -B ${BINARY} -G ${GENERATOR}
         -DVELKARO_PLATFORM=unsupported -DVELKARO_X11=OFF -DVELKARO_WAYLAND=OFF -DVELKARO_BENCH=OFF -DVELKARO_SANITIZE=${SANITIZE}
         -DCMAKE_BUILD_TYPE=${BUILD_TYPE}
         -DCMAKE_C_COMPILER=${C_COMPILER} -DCMAKE_CXX_COMPILER=${CXX_COMPILER})
run_step(build ${CMAKE_COMMAND} --build ${BINARY} --parallel 4)
run_step(tests ${CTEST} --test-dir ${BINARY} --output-on-failure --parallel 4)
