# The bridge on a real JVM: javac builds the Java side, a shared library carries the bridge with a
# small native test harness, and `java` runs com.qvx.test.BridgeTest as ctest tests:
#   jni_bridge          the bridge as built (howzat_jvm, host class HOWZAT_JNI_HOST_CLASS)
#   jni_bridge_nohost   the same sources with a host class path that names no class
#   jni_bridge_partial  a host class lacking most methods and an ads class lacking showInterstitialAd
# Included from platform/jvm/CMakeLists.txt once howzat_jvm exists.
if(NOT HOWZAT_BRIDGE_JNI OR NOT Java_JAVAC_EXECUTABLE OR NOT Java_JAVA_EXECUTABLE)
  message(STATUS "JVM bridge test left out: it needs a JDK (javac, java and jni.h)")
  return()
endif()
if(HOWZAT_SANITIZE)
  # The JVM's own signal handling and memory tricks do not go together with ASan in the same
  # process; the bridge's C++ side is covered under the sanitizers by test_bridge.
  message(STATUS "JVM bridge test left out under the sanitizers")
  return()
endif()

# The tests run from ctest, whose directory must know about testing before this point.
enable_testing()

set(jni_src ${CMAKE_SOURCE_DIR}/tests/jni)
set(jni_out ${CMAKE_BINARY_DIR}/jni)
set(jni_ads_class "com/qvx/lib/ads/QVXActivity")

# The engine goes into a shared library here, so it is built position-independent.
set_target_properties(howzat_engine PROPERTIES POSITION_INDEPENDENT_CODE ON)

# --- Java sources: the host activity is generated at the configured class path.
file(READ ${jni_src}/host_methods.java.txt jni_host_methods)
if(NOT HOWZAT_JNI_HOST_CLASS MATCHES "^([A-Za-z_$][A-Za-z0-9_$]*/)*[A-Za-z_$][A-Za-z0-9_$]*$")
  message(FATAL_ERROR "HOWZAT_JNI_HOST_CLASS must be a slash-separated class path such as com/qvx/howzat/HowzatActivity, not '${HOWZAT_JNI_HOST_CLASS}'")
endif()
set(HOST_CLASS ${HOWZAT_JNI_HOST_CLASS})
if(HOWZAT_JNI_HOST_CLASS STREQUAL jni_ads_class)
  # One class plays both parts.
  set(HOST_METHODS "${jni_host_methods}")
  configure_file(${jni_src}/QVXActivity.java.in ${jni_out}/gen/${jni_ads_class}.java @ONLY)
  set(jni_host_java)
else()
  set(HOST_METHODS "")
  configure_file(${jni_src}/QVXActivity.java.in ${jni_out}/gen/${jni_ads_class}.java @ONLY)
  string(FIND ${HOWZAT_JNI_HOST_CLASS} "/" jni_slash REVERSE)
  if(jni_slash EQUAL -1)
    set(HOST_PACKAGE_LINE "")
    set(HOST_NAME ${HOWZAT_JNI_HOST_CLASS})
  else()
    string(SUBSTRING ${HOWZAT_JNI_HOST_CLASS} 0 ${jni_slash} jni_pkg)
    math(EXPR jni_name_at "${jni_slash} + 1")
    string(SUBSTRING ${HOWZAT_JNI_HOST_CLASS} ${jni_name_at} -1 HOST_NAME)
    string(REPLACE "/" "." jni_pkg ${jni_pkg})
    set(HOST_PACKAGE_LINE "package ${jni_pkg};")
  endif()
  set(HOST_METHODS "${jni_host_methods}")
  set(jni_host_java ${jni_out}/gen/${HOWZAT_JNI_HOST_CLASS}.java)
  configure_file(${jni_src}/HostActivity.java.in ${jni_host_java} @ONLY)
endif()

set(jni_common_java
  ${jni_src}/java/com/qvx/test/BridgeTest.java
  ${jni_src}/java/com/qvx/test/Calls.java
  ${jni_src}/java/com/qvx/test/Harness.java)
set(jni_full_java ${jni_common_java} ${jni_out}/gen/${jni_ads_class}.java ${jni_host_java})
set(jni_partial_java ${jni_common_java}
  ${jni_src}/bare/com/qvx/lib/ads/QVXActivity.java
  ${jni_src}/partial/com/qvx/test/PartialHost.java)

foreach(set_name full partial)
  set(stamp ${jni_out}/classes-${set_name}.stamp)
  add_custom_command(OUTPUT ${stamp}
    COMMAND ${CMAKE_COMMAND} -E rm -rf ${jni_out}/classes-${set_name}
    COMMAND ${Java_JAVAC_EXECUTABLE} -Xlint:all -Werror -d ${jni_out}/classes-${set_name} ${jni_${set_name}_java}
    COMMAND ${CMAKE_COMMAND} -E touch ${stamp}
    DEPENDS ${jni_${set_name}_java}
    COMMENT "javac: JVM bridge test classes (${set_name})"
    VERBATIM)
  list(APPEND jni_stamps ${stamp})
endforeach()
add_custom_target(howzat_jni_classes ALL DEPENDS ${jni_stamps})

# --- Native libraries. The first links the bridge library itself; the two variants compile the
# same bridge sources with another host class path.
function(howzat_jni_library name)
  add_library(${name} SHARED ${jni_src}/harness.cc ${ARGN})
  target_compile_options(${name} PRIVATE ${HOWZAT_WARNINGS})
  target_include_directories(${name} PRIVATE ${CMAKE_SOURCE_DIR})
  target_include_directories(${name} SYSTEM PRIVATE ${JAVA_INCLUDE_PATH} ${JAVA_INCLUDE_PATH2})
  set_target_properties(${name} PROPERTIES LIBRARY_OUTPUT_DIRECTORY ${jni_out}/lib)
  add_dependencies(howzat_jni_classes ${name})
endfunction()

howzat_jni_library(howzat_jni_test)
target_link_libraries(howzat_jni_test PRIVATE howzat_jvm howzat_host_calls howzat_engine)

foreach(variant nohost partial)
  set(name howzat_jni_test_${variant})
  howzat_jni_library(${name} ${CMAKE_SOURCE_DIR}/platform/jvm/jvm.cpp)
  target_link_libraries(${name} PRIVATE howzat_host_calls howzat_engine)
  target_compile_definitions(${name} PRIVATE HOWZAT_BRIDGE_JNI=1)
endforeach()
target_compile_definitions(howzat_jni_test_nohost PRIVATE HOWZAT_JNI_HOST_CLASS="com/qvx/test/NoSuchActivity")
target_compile_definitions(howzat_jni_test_partial PRIVATE HOWZAT_JNI_HOST_CLASS="com/qvx/test/PartialHost")

# -Xcheck:jni makes the JVM report any JNI misuse (a call with an exception pending, a wrong
# signature, a leaked or stale reference); its warnings are turned into a failed test.
set(jni_java ${Java_JAVA_EXECUTABLE} -Xcheck:jni -Djava.library.path=${jni_out}/lib)
add_test(NAME jni_bridge COMMAND ${jni_java} -cp ${jni_out}/classes-full com.qvx.test.BridgeTest howzat_jni_test full)
add_test(NAME jni_bridge_nohost
  COMMAND ${jni_java} -cp ${jni_out}/classes-full com.qvx.test.BridgeTest howzat_jni_test_nohost nohost)
add_test(NAME jni_bridge_partial
  COMMAND ${jni_java} -cp ${jni_out}/classes-partial com.qvx.test.BridgeTest howzat_jni_test_partial partial)
set_tests_properties(jni_bridge jni_bridge_nohost jni_bridge_partial PROPERTIES
  TIMEOUT 120
  PASS_REGULAR_EXPRESSION "all checks passed"
  FAIL_REGULAR_EXPRESSION "FAILED|WARNING in native method|FATAL ERROR in native method")

# The natives from many Java threads at once while the loop runs.
include(${CMAKE_CURRENT_LIST_DIR}/storm_tests.cmake)
