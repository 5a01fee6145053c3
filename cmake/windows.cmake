# The Windows program's cross-build: what Debian ships only for Linux comes
# from sources fetched at build time, and what runs on the build machine (the
# web export, the embedding tool, the icon decoder) comes from the Linux build
# folder, so the asset table is embedded exactly as the Linux program's is.
# scripts/build-windows.sh fills in these three.
set(OSTREL_HOST_BUILD "" CACHE PATH "the Linux build folder whose tools and web export this build uses")
set(OSTREL_WEBVIEW2_SDK "" CACHE PATH "the restored WebView2 SDK package folder")
set(OSTREL_BROTLI_SOURCE "" CACHE PATH "Debian's Brotli sources, unpacked")
set(OSTREL_GOOGLETEST_SOURCE "/usr/src/googletest" CACHE PATH "GoogleTest's sources")
foreach(input OSTREL_HOST_BUILD OSTREL_WEBVIEW2_SDK OSTREL_BROTLI_SOURCE OSTREL_GOOGLETEST_SOURCE)
  if(NOT IS_DIRECTORY "${${input}}")
    message(FATAL_ERROR "${input} must name a folder (scripts/build-windows.sh sets it)")
  endif()
endforeach()

# out/ is the Linux build's export; this build only embeds it.
set(OSTREL_BUILD_WEB OFF)
# The streams of an unchanged export are taken from the Linux build's cache.
set(OSTREL_EMBED_CACHE "${OSTREL_HOST_BUILD}/embed-cache" CACHE PATH
    "streams of earlier embeddings, reused while a file's contents are unchanged")

# Every executable carries the C++ run time and the threads library, so that
# it needs no MinGW DLL; no time stamp goes into the header, so that two
# builds of one commit give the same bytes.
add_link_options(-static -Wl,--no-insert-timestamp)
find_package(Threads REQUIRED)

# Tools of the build machine, built by the Linux build.
foreach(tool embed_assets:tools/embed_assets ico_to_rgba:tools/icons)
  string(REPLACE ":" ";" parts "${tool}")
  list(GET parts 0 name)
  list(GET parts 1 folder)
  add_executable(${name} IMPORTED GLOBAL)
  set_target_properties(${name} PROPERTIES IMPORTED_LOCATION "${OSTREL_HOST_BUILD}/${folder}/${name}")
endforeach()

# Brotli: the decoder for the program, the encoder for the tests that make
# streams of their own. Third-party code: built as it comes, without our
# warnings. The folder is named after the fetched version and never changes,
# so its files are listed once, when the build is configured.
file(GLOB brotli_common "${OSTREL_BROTLI_SOURCE}/c/common/*.c")
file(GLOB brotli_dec "${OSTREL_BROTLI_SOURCE}/c/dec/*.c")
file(GLOB brotli_enc "${OSTREL_BROTLI_SOURCE}/c/enc/*.c")
add_library(ostrel_brotli_common STATIC ${brotli_common})
add_library(ostrel_brotli_dec STATIC ${brotli_dec})
add_library(ostrel_brotli_enc STATIC ${brotli_enc})
target_include_directories(ostrel_brotli_common SYSTEM PUBLIC "${OSTREL_BROTLI_SOURCE}/c/include")
target_link_libraries(ostrel_brotli_dec PUBLIC ostrel_brotli_common)
target_link_libraries(ostrel_brotli_enc PUBLIC ostrel_brotli_common)
foreach(lib ostrel_brotli_common ostrel_brotli_dec ostrel_brotli_enc)
  target_compile_options(${lib} PRIVATE -w)
endforeach()
# The name the asset store links on Linux.
add_library(PkgConfig::BROTLI ALIAS ostrel_brotli_dec)

# GoogleTest from the sources Debian's googletest package installs.
set(INSTALL_GTEST OFF CACHE BOOL "" FORCE)
set(gtest_disable_pthreads OFF CACHE BOOL "" FORCE)
# Its own build names its targets GTest::gtest_main and so on, as the Linux
# build's package does.
add_subdirectory("${OSTREL_GOOGLETEST_SOURCE}" "${CMAKE_BINARY_DIR}/googletest" EXCLUDE_FROM_ALL SYSTEM)

# Each test executable runs once, for all its cases, through wine (CTest's
# emulator): every wine start costs a moment, and listing the cases at build
# time would start wine during the build.
function(gtest_discover_tests target)
  add_test(NAME ${target} COMMAND ${target})
endfunction()

# The WebView2 SDK's headers. WebView2.h includes "EventToken.h", which
# MinGW ships in lower case: a one-line header of the build's own bridges it.
set(OSTREL_WEBVIEW2_NATIVE "${OSTREL_WEBVIEW2_SDK}/build/native")
if(NOT EXISTS "${OSTREL_WEBVIEW2_NATIVE}/include/WebView2.h")
  message(FATAL_ERROR "no WebView2.h under ${OSTREL_WEBVIEW2_NATIVE}/include")
endif()
set(shim "${CMAKE_BINARY_DIR}/sdk-shim")
file(CONFIGURE OUTPUT "${shim}/EventToken.h" CONTENT "#include <eventtoken.h>\n")
add_library(webview2_sdk INTERFACE)
target_include_directories(webview2_sdk SYSTEM INTERFACE "${OSTREL_WEBVIEW2_NATIVE}/include" "${shim}")
set(OSTREL_WEBVIEW2_LOADER_DLL "${OSTREL_WEBVIEW2_NATIVE}/x64/WebView2Loader.dll")

# The executable's resources: the icon group, the version block, and the
# manifest, without whose Common Controls 6 dependency the task dialog the
# shell imports cannot be bound and the process does not start. Every
# executable that links the shell carries them.
function(ostrel_windows_resources target)
  target_sources(${target} PRIVATE "${OSTREL_RESOURCES_OBJECT}")
  add_dependencies(${target} ostrel_resources)
endfunction()

# A program as users start it: the GUI subsystem (no console) and the main
# thread's 1 MiB stack reservation, with the resources.
function(ostrel_windows_program target)
  target_link_options(${target} PRIVATE -mwindows -Wl,--stack,1048576)
  ostrel_windows_resources(${target})
endfunction()
