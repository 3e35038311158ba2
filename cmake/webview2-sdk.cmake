# The WebView2 SDK (NuGet package Microsoft.Web.WebView2) for the Windows
# build: restored once with NuGet's own client (dotnet restore of
# deps/webview2/WebView2Sdk.csproj) into this build's folder, never into the
# source tree, and checked against the SHA-512 pinned beside its version.
# Gives Folvento::WebView2 (its headers, as they come) and puts the loader DLL
# and the SDK's licence notices beside the programs in bin/.
set(folvento_webview2_project ${CMAKE_SOURCE_DIR}/deps/webview2/WebView2Sdk.csproj)
set_property(DIRECTORY APPEND PROPERTY CMAKE_CONFIGURE_DEPENDS ${folvento_webview2_project})
file(READ ${folvento_webview2_project} folvento_webview2_text)
string(REGEX MATCH "Include=\"Microsoft\\.Web\\.WebView2\" Version=\"\\[([0-9.]+)\\]\"" folvento_match "${folvento_webview2_text}")
set(FOLVENTO_WEBVIEW2_VERSION ${CMAKE_MATCH_1})
string(REGEX MATCH "<FolventoWebView2Sha512>([0-9a-f]+)</FolventoWebView2Sha512>" folvento_match "${folvento_webview2_text}")
set(folvento_webview2_sha512 ${CMAKE_MATCH_1})
if(NOT FOLVENTO_WEBVIEW2_VERSION OR NOT folvento_webview2_sha512)
  message(FATAL_ERROR "${folvento_webview2_project}: no pinned version [x.y.z.w] or FolventoWebView2Sha512 found.")
endif()

set(folvento_webview2_cache ${CMAKE_BINARY_DIR}/webview2-sdk)
set(FOLVENTO_WEBVIEW2_DIR ${folvento_webview2_cache}/packages/microsoft.web.webview2/${FOLVENTO_WEBVIEW2_VERSION})
set(folvento_webview2_nupkg ${FOLVENTO_WEBVIEW2_DIR}/microsoft.web.webview2.${FOLVENTO_WEBVIEW2_VERSION}.nupkg)
# NuGet writes .nupkg.metadata last, so its presence means a whole package.
if(NOT EXISTS ${FOLVENTO_WEBVIEW2_DIR}/.nupkg.metadata)
  set(folvento_webview2_help
    "The Windows build needs the WebView2 SDK, NuGet package Microsoft.Web.WebView2 ${FOLVENTO_WEBVIEW2_VERSION}, "
    "which it fetches once with NuGet's client (dotnet restore) into ${folvento_webview2_cache}.")
  find_program(FOLVENTO_DOTNET dotnet)
  if(NOT FOLVENTO_DOTNET)
    message(FATAL_ERROR ${folvento_webview2_help}
      " The dotnet command (.NET SDK) was not found: install the .NET SDK and build again.")
  endif()
  message(NOTICE "Fetching Microsoft.Web.WebView2 ${FOLVENTO_WEBVIEW2_VERSION} with dotnet restore")
  configure_file(${folvento_webview2_project} ${folvento_webview2_cache}/restore/WebView2Sdk.csproj COPYONLY)
  execute_process(
    COMMAND ${CMAKE_COMMAND} -E env DOTNET_CLI_TELEMETRY_OPTOUT=1 DOTNET_NOLOGO=1 DOTNET_SKIP_FIRST_TIME_EXPERIENCE=1
            ${FOLVENTO_DOTNET} restore ${folvento_webview2_cache}/restore/WebView2Sdk.csproj
            --packages ${folvento_webview2_cache}/packages
    RESULT_VARIABLE folvento_restore_status
    OUTPUT_VARIABLE folvento_restore_output
    ERROR_VARIABLE folvento_restore_output
    TIMEOUT 900)
  if(NOT folvento_restore_status EQUAL 0 OR NOT EXISTS ${FOLVENTO_WEBVIEW2_DIR}/.nupkg.metadata)
    message(FATAL_ERROR ${folvento_webview2_help}
      " That fetch failed (${folvento_restore_status}); check the machine's access to NuGet and build again. "
      "dotnet restore said:\n${folvento_restore_output}")
  endif()
endif()
file(SHA512 ${folvento_webview2_nupkg} folvento_webview2_actual)
if(NOT folvento_webview2_actual STREQUAL folvento_webview2_sha512)
  message(FATAL_ERROR "Microsoft.Web.WebView2 ${FOLVENTO_WEBVIEW2_VERSION} in ${FOLVENTO_WEBVIEW2_DIR} is not the "
    "package pinned in ${folvento_webview2_project} (SHA-512 ${folvento_webview2_actual}). Remove that folder to fetch it again.")
endif()

# The runtime version the SDK's headers were made against: what its own
# options class (which needs a WRL that mingw-w64 lacks) asks the loader for.
file(STRINGS ${FOLVENTO_WEBVIEW2_DIR}/build/native/include/WebView2EnvironmentOptions.h folvento_webview2_target
  REGEX "^#define CORE_WEBVIEW_TARGET_PRODUCT_VERSION L\"[0-9.]+\"")
if(NOT folvento_webview2_target MATCHES "L\"([0-9.]+)\"")
  message(FATAL_ERROR "The WebView2 SDK's WebView2EnvironmentOptions.h names no target runtime version.")
endif()
set(FOLVENTO_WEBVIEW2_TARGET_RUNTIME ${CMAKE_MATCH_1})

add_library(Folvento::WebView2 INTERFACE IMPORTED)
set_target_properties(Folvento::WebView2 PROPERTIES INTERFACE_INCLUDE_DIRECTORIES
  "${CMAKE_SOURCE_DIR}/host/platform/windows/sdk_shim;${FOLVENTO_WEBVIEW2_DIR}/build/native/include"
  INTERFACE_COMPILE_DEFINITIONS "FOLVENTO_WEBVIEW2_TARGET_RUNTIME=L\"${FOLVENTO_WEBVIEW2_TARGET_RUNTIME}\"")

# The loader is loaded at run time from the program's folder (its import
# library is in MSVC's format); it ships with its licence, as do the SDK's
# notices for the material it includes.
configure_file(${FOLVENTO_WEBVIEW2_DIR}/build/native/x64/WebView2Loader.dll
  ${CMAKE_RUNTIME_OUTPUT_DIRECTORY}/WebView2Loader.dll COPYONLY)
configure_file(${FOLVENTO_WEBVIEW2_DIR}/LICENSE.txt
  ${CMAKE_RUNTIME_OUTPUT_DIRECTORY}/licencias/WebView2.LICENSE.txt COPYONLY)
configure_file(${FOLVENTO_WEBVIEW2_DIR}/NOTICE.txt
  ${CMAKE_RUNTIME_OUTPUT_DIRECTORY}/licencias/WebView2.NOTICE.txt COPYONLY)
